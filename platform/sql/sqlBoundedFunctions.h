#pragma once
// The engine's text functions whose own form can spend, in one call, time
// that grows with the product of two lengths: instr(X, Y), replace(X, Y, Z)
// and ltrim/rtrim/trim(X, Y) with a set of characters. One call on texts of
// a few megabytes then runs for minutes, and the engine asks its progress
// handler only between its steps. These versions give the same results
// (bytes, characters, types and errors as the engine's) in time linear in
// their texts, and ask the connection's stop as they go. For connections
// that run SQL from outside:
//
//   RegisterBoundedTextFunctions(DB, &StopFunction); // StopFunction outlives DB
//
// GLOB has no such version; SQL from outside may not call it (see
// TSQLiteConnection::PrepareReadOnly).
#include <functional>

struct sqlite3;

// Registers the functions on ADB. AStop, when not empty, is asked every few
// milliseconds of a call's work; true ends the statement with
// SQLITE_INTERRUPT. False when the engine refuses.
bool RegisterBoundedTextFunctions(sqlite3 *ADB, const std::function<bool()> *AStop);
