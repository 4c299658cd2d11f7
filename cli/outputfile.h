#pragma once
// A command's -o FILE: written whole to a new file beside it, synced and
// only then put in its place, so a failed write leaves whatever was there
// and a killed one no half-written file; a device or a pipe is written as it
// is, a FIFO without a reader refused rather than waited on. Refused: the
// names of the program's own files (Scores.Ran, History.db, ... in any
// folder), the records files under any name, and a file that holds golfer
// records or an SQLite database.
#include <cstddef>
#include <functional>
#include <string>

// The text in count parts, written in order; part(i) may wait for part i to
// be formed, so the writing starts before the last part is ready. false,
// with the message for the user in failure, when the file cannot be written.
bool WriteOutputFile(const std::string& path, std::size_t count,
                     const std::function<const std::string&(std::size_t)>& part, std::string& failure);
bool WriteOutputFile(const std::string& path, const std::string& text, std::string& failure);
