import { Icon } from "../../frame/kit/Icon";
import { repeatInWords } from "../../engine/repeat";

/** The small mark of a repeating task, named by its rule: "Repeats every day". */
export function RepeatMark({ rule }: { rule: string }) {
  const name = `Repeats ${repeatInWords(rule)}`;
  return (
    <span role="img" aria-label={name} title={name} className="inline-flex shrink-0 text-muted-foreground">
      <Icon name="repeat" size={14} />
    </span>
  );
}
