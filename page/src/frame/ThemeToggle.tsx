import { useState } from "react";
import { Button } from "./kit/button";
import { Icon } from "./kit/Icon";
import { Tooltip } from "./kit/tooltip";
import { playClick } from "./sound/cues";
import { applyTheme, currentTheme } from "./theme";

export function ThemeToggle() {
  const [theme, setTheme] = useState(currentTheme);
  const toggle = () => {
    const next = theme === "dark" ? "light" : "dark";
    applyTheme(next);
    setTheme(next);
    playClick();
  };
  return (
    <Tooltip content="Toggle light/dark mode">
      <Button variant="ghost" size="icon-sm" aria-label="Toggle light/dark mode" onClick={toggle} className="text-muted-foreground hover:text-primary">
        <Icon name={theme === "dark" ? "light_mode" : "dark_mode"} size={20} />
      </Button>
    </Tooltip>
  );
}
