#pragma once
// Identifiers of Velorin's resources, shared by the resource script and the code.

#define IDI_MAIN 1
#define IDI_DISCONNECTED 2  // the tray icon while the port is not connected
#define IDB_SETUP 101
#define IDB_EXIT 102
#define IDB_RELOAD 103
#define IDB_HELP 104
