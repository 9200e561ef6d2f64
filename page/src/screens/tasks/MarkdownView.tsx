import type { ComponentProps } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { cn } from "../../frame/kit/cn";
import { followableUrl } from "./safe-links";

/**
 * A link that leaves the page: only web and mail addresses are followable, and they open in a new
 * window that has no access back to the page. Anything else (javascript:, data:, file:) is plain text.
 */
function SafeLink({ href, children, node: _node, ...props }: ComponentProps<"a"> & { node?: unknown }) {
  const url = href ? followableUrl(href) : undefined;
  if (!url) return <span data-unfollowable-link>{children}</span>;
  if (url.startsWith("#")) return <a href={url} {...props}>{children}</a>;
  return (
    <a href={url} target="_blank" rel="noopener noreferrer" {...props}>
      {children}
    </a>
  );
}

/** An image is never fetched (nothing leaves the computer): it is shown as a link to its address. */
function ImageAsLink({ src, alt }: ComponentProps<"img"> & { node?: unknown }) {
  const address = typeof src === "string" ? src : undefined;
  return <SafeLink href={address}>{alt || address || "image"}</SafeLink>;
}

/** GitHub-flavoured Markdown; raw HTML in the text is shown as text, never rendered. */
export function MarkdownView({ text, compact = false, className }: { text: string; compact?: boolean; className?: string }) {
  return (
    <div
      data-slot="markdown"
      className={cn(
        "prose prose-sm max-w-none dark:prose-invert prose-headings:font-bold prose-headings:tracking-tight prose-headings:uppercase",
        "prose-a:text-secondary prose-a:no-underline hover:prose-a:underline prose-strong:text-foreground",
        "prose-code:bg-accent prose-code:px-1 prose-code:text-secondary prose-code:before:content-none prose-code:after:content-none",
        "prose-pre:rounded-none prose-pre:border prose-pre:bg-accent prose-blockquote:border-primary prose-blockquote:text-muted-foreground",
        "prose-th:text-left prose-th:text-[10px] prose-th:text-muted-foreground prose-th:uppercase prose-img:rounded-none",
        compact && "prose-xs text-xs prose-p:my-1 prose-headings:my-1 prose-ul:my-1 prose-ol:my-1 prose-pre:my-1 prose-blockquote:my-1 prose-hr:my-2 prose-code:text-[11px]",
        className,
      )}
    >
      <Markdown remarkPlugins={[remarkGfm]} components={{ a: SafeLink, img: ImageAsLink }}>
        {text}
      </Markdown>
    </div>
  );
}
