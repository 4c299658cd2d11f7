#pragma once
// The names of the program's files, in the current directory (the purge's
// new file and the redo file are made beside the file "Scores.Ran" leads to).
inline constexpr const char* ScoresFileName = "Scores.Ran";    // the golfers, 301 bytes each
inline constexpr const char* FilterFileName = "GolfFILT.DAT";  // the purge's new records file
inline constexpr const char* BackupFileName = "Scores.Bak";    // an old program's backup, removed by the purge
inline constexpr const char* DeletedFileName = "DELETED.seq";  // one line per purged golfer
inline constexpr const char* IntentFileName = "DELETED.pnd";   // a purge under way
inline constexpr const char* RedoFileName = "Scores.Rdo";      // the last records written, for a cut write
inline constexpr const char* HistoryFileName = "History.db";   // the score history (SQLite)
inline constexpr const char* HistoryJournalName = "History.db-journal";
inline constexpr const char* PrinterFileName = "Printer.txt";  // where print jobs go by default
