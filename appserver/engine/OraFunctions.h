#pragma once
// The Oracle functions and conversions the translated SQL calls (voke_*).
struct sqlite3;
class Engine;

void registerOraFunctions(sqlite3 *db, Engine *engine);
