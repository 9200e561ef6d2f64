import { useState } from "react";
import { presetOf, presetRule, repeatInWords, repeatPresetLabels, repeatPresets, type RepeatPreset } from "../../engine/repeat";
import { ChoiceSelect } from "./ChoiceSelect";
import { RepeatDialog } from "./RepeatDialog";

const custom = "custom" as const;
const choices = [...repeatPresets, custom].map((value) => ({ value, label: repeatPresetLabels[value] }));

interface Props {
  id?: string;
  rule: string | null | undefined;
  /** The day presets and the dialog start from: the due date, or today. */
  anchor: Date;
  onChange(rule: string | null): void;
}

/** "Repeat": the presets, and "Custom…" with its dialog; a custom rule is shown in words beneath. */
export function RepeatField({ id, rule, anchor, onChange }: Props) {
  const [editing, setEditing] = useState(false);
  const preset = presetOf(rule);
  const choose = (value: string) => (value === custom ? setEditing(true) : onChange(presetRule(value as RepeatPreset, anchor)));
  return (
    <div data-slot="repeat-field" className="flex flex-col gap-2">
      <ChoiceSelect id={id} name="Repeat" value={preset} choices={choices} onChange={choose} shown={preset === custom ? "Custom" : repeatPresetLabels[preset]} />
      {rule && preset === custom && (
        <p className="flex items-center gap-2 text-xs text-muted-foreground">
          <span>Repeats {repeatInWords(rule)}</span>
          <button type="button" className="text-primary underline" onClick={() => setEditing(true)}>
            Edit
          </button>
        </p>
      )}
      {editing && (
        <RepeatDialog
          rule={rule}
          anchor={anchor}
          onDone={(next) => {
            setEditing(false);
            if (next !== undefined) onChange(next);
          }}
        />
      )}
    </div>
  );
}
