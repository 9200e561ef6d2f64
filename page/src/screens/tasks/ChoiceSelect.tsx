import type { ReactNode } from "react";
import { cn } from "../../frame/kit/cn";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../frame/kit/select";
import type { Id, Project, Stored } from "../../store/types";

export interface Choice {
  value: string;
  label: string;
  disabled?: boolean;
}

interface Props {
  /** The accessible name of the select (its visible label stands beside it). */
  name: string;
  id?: string;
  value: string;
  choices: readonly Choice[];
  onChange(value: string): void;
  className?: string;
  /** Shows the labels in upper case. */
  upperCase?: boolean;
  /** Drawn before the shown value, and what to show instead of the chosen label. */
  prefix?: ReactNode;
  shown?: ReactNode;
}

/** A select over a fixed list of choices, as the task screens use them. */
export function ChoiceSelect({ name, id, value, choices, onChange, className, upperCase, prefix, shown }: Props) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger id={id} aria-label={name} className={cn("w-full", upperCase && "uppercase", className)}>
        {prefix}
        <SelectValue>{shown}</SelectValue>
      </SelectTrigger>
      <SelectContent>
        {choices.map((choice) => (
          <SelectItem key={choice.value} value={choice.value} disabled={choice.disabled} className={upperCase ? "uppercase" : undefined}>
            {choice.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** The choice that stands for no project. */
export const noProject = "unassigned";

/** "No project" (under the given label) followed by every project by name. */
export function projectChoices(projects: readonly Stored<Project>[], noneLabel: string): Choice[] {
  return [{ value: noProject, label: noneLabel }, ...projects.map((p) => ({ value: String(p.id), label: p.name }))];
}

export const projectChoice = (projectId: Id | undefined) => (projectId === undefined ? noProject : String(projectId));
export const chosenProject = (value: string): Id | undefined => (value === noProject ? undefined : Number(value));

/** Values shown as they are stored, in upper case. */
export const upperCaseChoices = (values: readonly string[]): Choice[] => values.map((value) => ({ value, label: value.toUpperCase() }));
