import { useState } from "react";
import { Button } from "../../frame/kit/button";
import { Icon } from "../../frame/kit/Icon";
import type { Stored, Task } from "../../store/types";
import { followableUrl } from "./safe-links";
import { addLink, removeLink } from "./task-edits";

const input = "border-b bg-input px-2 py-1.5 text-sm placeholder:text-muted-foreground focus:border-secondary";

export function TaskLinksPanel({ task }: { task: Stored<Task> }) {
  const [label, setLabel] = useState("");
  const [url, setUrl] = useState("");
  const add = async () => {
    const [typedLabel, typedUrl] = [label, url];
    if (await addLink(task, typedLabel, typedUrl).catch(() => false)) {
      // Clear only what was added: the user may have typed the next link meanwhile.
      setLabel((now) => (now === typedLabel ? "" : now));
      setUrl((now) => (now === typedUrl ? "" : now));
    }
  };
  return (
    <section aria-label="External Links" className="flex flex-col gap-4">
      <h2 className="text-sm font-bold tracking-widest uppercase">External Links</h2>
      <hr />
      <ul className="flex flex-col gap-2">
        {(task.links ?? []).map((link, index) => {
          const href = followableUrl(link.url);
          return (
            <li key={index} className="group flex items-center gap-3 bg-card px-3 py-2">
              <Icon name="link" size={18} className="text-muted-foreground" />
              <span className="flex min-w-0 flex-1 flex-col">
                {href && !href.startsWith("#") ? (
                  <a href={href} target="_blank" rel="noopener noreferrer" className="truncate text-sm text-secondary underline">
                    {link.label}
                  </a>
                ) : (
                  // Not a web or mail address: shown, never followed.
                  <span data-unfollowable-link className="truncate text-sm text-muted-foreground">
                    {link.label}
                  </span>
                )}
                {link.url !== link.label && <span className="truncate text-[10px] text-muted-foreground">{link.url}</span>}
              </span>
              <button
                type="button"
                aria-label={`Remove link ${link.label}`}
                onClick={() => void removeLink(task, index).catch(() => undefined)}
                className="text-muted-foreground opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
              >
                <Icon name="close" size={16} />
              </button>
            </li>
          );
        })}
      </ul>
      <div className="flex gap-2">
        <input aria-label="Link label" placeholder="Label..." value={label} onChange={(e) => setLabel(e.target.value)} className={`${input} w-32`} />
        <input
          aria-label="Link address"
          placeholder="https://..."
          value={url}
          onChange={(e) => setUrl(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && void add()}
          className={`${input} flex-1`}
        />
        <Button type="button" variant="outline" onClick={() => void add()}>
          Add
        </Button>
      </div>
    </section>
  );
}
