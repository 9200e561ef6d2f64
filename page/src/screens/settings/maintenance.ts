// "Confirm Clear" and "Confirm Seed": each changes both sides in one transaction, tells the user,
// records the activity, and then loads the dashboard afresh. The activity entry is written (and
// its transaction finished) before the load, so the load cannot lose it.
import { playDelete, playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { clearAllData } from "../../server-link/clearing";
import { logActivity } from "../../store/activity";
import { seedDemoData } from "../../engine/demo-data";

const reloadDashboard = () => window.location.assign("/dashboard");

/** The feedback of a finished clear or seed; the activity entry is stored before the page loads afresh. */
async function done(cue: () => void, action: string, message: string, reload: () => void): Promise<void> {
  cue();
  toast.success(message);
  await logActivity(action, message, { entityType: "system" });
  reload();
}

export async function confirmClear(reload = reloadDashboard): Promise<void> {
  await clearAllData();
  await done(playDelete, "data_cleared", "All data cleared", reload);
}

export async function confirmSeed(reload = reloadDashboard): Promise<void> {
  await seedDemoData();
  await done(playSuccessChime, "data_seeded", "Database seeded with sample data", reload);
}
