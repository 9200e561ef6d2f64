import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import { memo } from "react";
import { Icon } from "../../frame/kit/Icon";
import { readableText } from "../../frame/kit/readable-color";
import type { ProjectNodeData, TaskNodeData } from "./graph-model";

const handle = "!size-2 !border-0 !bg-muted-foreground/60";

export const TaskNode = memo(function TaskNode({ id, data }: NodeProps<Node<TaskNodeData, "taskNode">>) {
  const { task, color, effective, progress, projectColor } = data;
  return (
    <div
      data-slot="task-node"
      className="flex h-[120px] w-[220px] cursor-pointer flex-col gap-1 border border-l-[3px] border-border bg-card/80 p-3 backdrop-blur transition-all hover:-translate-y-0.5 hover:border-primary/50"
      style={{ borderLeftColor: color, ...(projectColor ? { borderTop: `2px solid ${projectColor}` } : {}) }}
    >
      <Handle type="target" position={Position.Left} className={handle} />
      <span className="text-[9px] tracking-widest text-muted-foreground">TASK-{id}</span>
      <span className="line-clamp-2 text-xs font-bold break-anywhere uppercase">{task.title}</span>
      <div className="mt-auto flex items-center justify-between text-[10px]">
        <span style={{ color: readableText(color) }}>{effective.label}</span>
        <span className="font-mono text-muted-foreground">{progress}%</span>
      </div>
      <div className="h-1 rounded-full bg-muted">
        <div className="h-full rounded-full transition-[width] duration-500" style={{ width: `${progress}%`, background: color, boxShadow: `0 0 6px ${color}` }} />
      </div>
      <Handle type="source" position={Position.Right} className={handle} />
    </div>
  );
});

export const ProjectNode = memo(function ProjectNode({ data }: NodeProps<Node<ProjectNodeData, "projectNode">>) {
  const { name, color, taskCount, unassigned } = data;
  return (
    <div
      data-slot="project-node"
      className="flex h-[80px] w-[200px] flex-col justify-between border-2 bg-card/80 p-3 backdrop-blur transition-transform hover:-translate-y-0.5"
      style={{ borderColor: color, boxShadow: `0 0 12px ${color}30` }}
    >
      <div className="flex items-center gap-2">
        <Icon name={unassigned ? "folder_off" : "folder"} size={18} style={{ color }} />
        <span className="min-w-0 truncate text-xs font-bold uppercase">{name}</span>
      </div>
      <div className="flex items-center justify-between text-[10px]">
        <span style={{ color: readableText(color) }}>Project</span>
        <span className="text-muted-foreground">
          {taskCount} task{taskCount === 1 ? "" : "s"}
        </span>
      </div>
      <Handle type="source" position={Position.Right} className="!size-2 !border-0" style={{ background: color }} />
    </div>
  );
});

export const nodeTypes = { taskNode: TaskNode, projectNode: ProjectNode };
