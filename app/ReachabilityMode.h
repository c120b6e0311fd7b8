#pragma once
// How the settings' "reachability" key asks the game to judge its internet connection: "auto" asks
// the machine, "local" and "none" force the answer.
enum class ReachabilityMode { Auto, Local, None };
