#pragma once
// What each tool does: its arguments in, its structured answer out, its changes made through `work`.
// A mistake the model can put right is thrown as a Refusal.

#include "mcp/tool_kit.hpp"

namespace companion::mcp {

Json listTasks(Work& work, const Json& args);
Json getTask(Work& work, const Json& args);
Json createTasks(Work& work, const Json& args);
Json updateTasks(Work& work, const Json& args);
Json deleteTask(Work& work, const Json& args);
Json setTaskStatus(Work& work, const Json& args);
Json listProjects(Work& work, const Json& args);
Json createProject(Work& work, const Json& args);
Json updateProject(Work& work, const Json& args);
Json addDependency(Work& work, const Json& args);
Json removeDependency(Work& work, const Json& args);

Json startTimer(Work& work, const Json& args);
Json pauseTimer(Work& work, const Json& args);
Json stopTimer(Work& work, const Json& args);
Json runningTimers(Work& work, const Json& args);
Json logTime(Work& work, const Json& args);
Json updateSession(Work& work, const Json& args);
Json deleteSession(Work& work, const Json& args);
Json timeReport(Work& work, const Json& args);

}  // namespace companion::mcp
