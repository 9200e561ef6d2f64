// Each activity action's icon and colour: the one table the activity log, the task detail and the
// graph's side panel take their styles from.

export interface ActivityStyle {
  icon: string;
  color: string;
}

export const activityStyles: Readonly<Record<string, ActivityStyle>> = {
  task_created: { icon: "add_task", color: "#69fd5d" },
  task_deleted: { icon: "delete", color: "#ff6e84" },
  task_status_changed: { icon: "sync", color: "#00fbfb" },
  task_completed: { icon: "task_alt", color: "#69fd5d" },
  task_partial_done: { icon: "pending", color: "#b90afc" },
  task_updated: { icon: "edit_note", color: "#00fbfb" },
  timer_started: { icon: "play_circle", color: "#00fbfb" },
  timer_paused: { icon: "pause_circle", color: "#de8eff" },
  timer_stopped: { icon: "stop_circle", color: "#ff6e84" },
  time_logged: { icon: "more_time", color: "#00fbfb" },
  session_edited: { icon: "edit_calendar", color: "#00fbfb" },
  session_added: { icon: "more_time", color: "#69fd5d" },
  session_split: { icon: "call_split", color: "#de8eff" },
  session_deleted: { icon: "timer_off", color: "#ff6e84" },
  project_created: { icon: "create_new_folder", color: "#69fd5d" },
  project_deleted: { icon: "folder_delete", color: "#ff6e84" },
  project_updated: { icon: "edit", color: "#00fbfb" },
  tasks_bulk_created: { icon: "playlist_add", color: "#69fd5d" },
  settings_saved: { icon: "settings", color: "#de8eff" },
  data_seeded: { icon: "database", color: "#de8eff" },
  data_cleared: { icon: "delete_sweep", color: "#ff6e84" },
  data_imported_from: { icon: "upload_file", color: "#69fd5d" },
  task_linked: { icon: "link", color: "#00fbfb" },
  task_unlinked: { icon: "link_off", color: "#484847" },
  dependency_added: { icon: "account_tree", color: "#00fbfb" },
  dependency_removed: { icon: "account_tree", color: "#484847" },
  link_added: { icon: "add_link", color: "#00fbfb" },
  tag_added: { icon: "label", color: "#69fd5d" },
  tag_removed: { icon: "label_off", color: "#484847" },
  debug_log: { icon: "bug_report", color: "#ffeb3b" },
  backup_failed: { icon: "error", color: "#ff6e84" },
  away_time_discarded: { icon: "timer_off", color: "#de8eff" },
  away_timers_stopped: { icon: "pause_circle", color: "#de8eff" },
};

/** What an action outside a list's actions shows. */
export const otherActivity: ActivityStyle = { icon: "info", color: "#484847" };

/** The actions the task detail's list styles; others show as `otherActivity`. */
export const taskDetailActions: ReadonlySet<string> = new Set([
  "debug_log", "timer_started", "timer_paused", "timer_stopped", "task_completed", "task_partial_done",
  "task_status_changed", "task_created", "dependency_added", "task_linked", "link_added",
]);

/** The actions the graph's side panel styles. */
export const graphPanelActions: ReadonlySet<string> = new Set([
  "debug_log", "timer_started", "timer_paused", "timer_stopped", "task_completed", "task_status_changed", "task_created",
]);

/** An action's style, limited to `shown` when a list styles only some actions. */
export function activityStyle(action: string, shown?: ReadonlySet<string>): ActivityStyle {
  if (shown && !shown.has(action)) return otherActivity;
  return Object.hasOwn(activityStyles, action) ? activityStyles[action]! : otherActivity;
}
