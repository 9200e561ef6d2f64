// "Confirm Clear" and "Confirm Seed": each changes both sides in one transaction, tells the user,
// records the activity, and then loads the dashboard afresh. The activity entry is written (and
// its transaction finished) before the load, so the load cannot lose it.
import { playDelete, playSuccessChime } from "../../frame/sound/cues";
import { toast } from "../../frame/toast";
import { clearAllData } from "../../server-link/clearing";
import { logActivity } from "../../store/activity";
import { seedDemoData } from "../../store/demo-data";

const reloadDashboard = () => window.location.assign("/dashboard");

export async function confirmClear(reload = reloadDashboard): Promise<void> {
  await clearAllData();
  playDelete();
  toast.success("All data cleared");
  await logActivity("data_cleared", "All data cleared", { entityType: "system" });
  reload();
}

export async function confirmSeed(reload = reloadDashboard): Promise<void> {
  await seedDemoData();
  playSuccessChime();
  toast.success("Database seeded with sample data");
  await logActivity("data_seeded", "Database seeded with sample data", { entityType: "system" });
  reload();
}
