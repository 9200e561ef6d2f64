// @vitest-environment jsdom
import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { MarkdownView } from "./MarkdownView";
import { followableUrl } from "./safe-links";

describe("followableUrl", () => {
  it.each([
    ["https://example.com/a", "https://example.com/a"],
    ["http://example.com", "http://example.com"],
    ["mailto:ada@example.com", "mailto:ada@example.com"],
    ["#user-content-fn-1", "#user-content-fn-1"],
    ["javascript:alert(1)", undefined],
    [" JavaScript:alert(1)", undefined],
    ["data:text/html,<script>alert(1)</script>", undefined],
    ["file:///etc/passwd", undefined],
    ["/tasks/3", undefined],
    ["vbscript:msgbox", undefined],
  ])("%s → %s", (url, expected) => expect(followableUrl(url)).toBe(expected));
});

describe("MarkdownView", () => {
  const view = (text: string) => render(<MarkdownView text={text} />).container;

  it("renders GitHub-flavoured Markdown: tables, task lists, strikethrough, autolinks, footnotes", () => {
    const html = view("| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n- [ ] open\n\n~gone~ ~~also~~\n\nwww.example.com\n\nNote[^1]\n\n[^1]: The footnote.");
    expect(html.querySelector("table td")?.textContent).toBe("1");
    expect(html.querySelectorAll("input[type=checkbox]")).toHaveLength(2);
    expect(html.querySelectorAll("del")).toHaveLength(2);
    const autolink = [...html.querySelectorAll("a")].find((a) => a.textContent === "www.example.com");
    expect(autolink?.getAttribute("href")).toBe("http://www.example.com");
    expect(html.querySelector("section.footnotes, [data-footnotes]")).not.toBeNull();
  });

  it("never renders raw HTML", () => {
    const html = view('Hi <script>window.hacked = 1</script><img src=x onerror="window.hacked = 1"> <b>bold?</b>');
    expect(html.querySelector("script, img, b")).toBeNull();
    expect((window as unknown as { hacked?: number }).hacked).toBeUndefined();
  });

  it("shows images as links to their address and never loads them", () => {
    const html = view("![Burn-down chart](https://tracker.test/pixel.png) ![](http://tracker.test/b.gif) ![local](file:///etc/x.png)");
    expect(html.querySelector("img")).toBeNull();
    expect([...html.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["Burn-down chart", "https://tracker.test/pixel.png"],
      ["http://tracker.test/b.gif", "http://tracker.test/b.gif"],
    ]);
    expect(html.querySelector("[data-unfollowable-link]")?.textContent).toBe("local");
  });

  it("opens web links in a new window without access back, and makes other schemes plain text", () => {
    const html = view("[site](https://example.com) [bad](javascript:alert(1)) [data](data:text/html,x) [mail](mailto:a@b.c)");
    const links = [...html.querySelectorAll("a")];
    expect(links.map((a) => [a.textContent, a.getAttribute("href"), a.getAttribute("target"), a.getAttribute("rel")])).toEqual([
      ["site", "https://example.com", "_blank", "noopener noreferrer"],
      ["mail", "mailto:a@b.c", "_blank", "noopener noreferrer"],
    ]);
    expect([...html.querySelectorAll("[data-unfollowable-link]")].map((s) => s.textContent)).toEqual(["bad", "data"]);
  });
});
