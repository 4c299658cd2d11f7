#pragma once
// SQLite through the file layer: a VFS wrapping "unix", made the default, by
// which every open, read, write, truncation, sync, size and removal of the
// history's files passes the layer's steps (faults, the steps' records, the
// power cut). Locks and shared memory are the unix VFS's own. Idempotent.
void UseFileLayerForSqlite();
