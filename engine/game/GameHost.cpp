/*
 * Keeps one process-wide copy of the host services, replaced whole by each set call.
 */
#include "engine/game/GameHost.h"

namespace {
GameHostServices g_services;
}

void SetGameHostServices(const GameHostServices& services) { g_services = services; }

const GameHostServices& GetGameHostServices() { return g_services; }
