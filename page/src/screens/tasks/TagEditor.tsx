import { useState } from "react";
import { Icon } from "../../frame/kit/Icon";
import type { Stored, Task } from "../../store/types";
import { addTag, removeTag } from "./task-edits";

export function TagEditor({ task }: { task: Stored<Task> }) {
  const [text, setText] = useState("");
  return (
    <section aria-label="Metadata Tags" className="flex flex-col gap-3 bg-card p-4">
      <h2 className="text-sm font-bold tracking-widest uppercase">Metadata Tags</h2>
      <div className="flex flex-wrap gap-2">
        {(task.tags ?? []).map((tag, index) => (
          <button
            key={`${index}-${tag}`}
            type="button"
            aria-label={`Remove tag ${tag}`}
            onClick={() => void removeTag(task, index).catch(() => undefined)}
            className="flex items-center gap-1 border bg-accent px-2 py-0.5 text-[10px] tracking-widest uppercase"
          >
            {tag}
            <Icon name="close" size={12} />
          </button>
        ))}
      </div>
      <input
        aria-label="Add tag"
        placeholder="Add tag..."
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={async (e) => {
          const typed = text;
          if (e.key === "Enter" && (await addTag(task, typed).catch(() => false))) setText((now) => (now === typed ? "" : now));
        }}
        className="border-b bg-input px-2 py-1.5 text-sm placeholder:text-muted-foreground placeholder:uppercase focus:border-secondary"
      />
    </section>
  );
}
