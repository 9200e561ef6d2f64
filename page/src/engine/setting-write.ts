// The one place the window saves a setting the person chose: the local record and the change for
// the companion server, which keeps its own copy for the tools and passes on to the person's other
// machines the settings that travel. Settings the companion announces are written locally only
// (server-link/events.ts): sending them back would echo them forever.
import { withOutbox } from "../server-link/outbox";
import { sendSettingChange } from "../server-link/write-through";
import { db } from "../store/db";
import { writeSetting, type SettingKey, type Settings } from "../store/settings";

/** Both in one transaction; inside a `withOutbox` over the settings, in that one. */
export function saveSetting<K extends SettingKey>(key: K, value: Settings[K]): Promise<void> {
  return withOutbox([db.settings], async () => {
    await writeSetting(key, value);
    await sendSettingChange(key, value);
  });
}
