// "Undo" on a task deletion's toast, wherever the task was deleted (its card or the terminal).
import { restoreTask, type DeletedTask } from "../engine/task-restore";
import { playClick, playError } from "./sound/cues";
import { toast } from "./toast";

export function undoTaskDeletion(deleted: DeletedTask): void {
  restoreTask(deleted).then(
    () => {
      playClick();
      toast.success(`Task restored: ${deleted.task.title}`);
    },
    () => {
      playError();
      toast.error(`Could not restore: ${deleted.task.title}`);
    },
  );
}
