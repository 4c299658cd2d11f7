#pragma once
// A folder written whole and put in the place of another in one step, for
// `parlenza publish`: a web server serving DIR finds the old site or the new
// one, never half of either.
//
// The new folder is made beside DIR as DIR.new-PID, its files formed and
// written side by side on the cores the process may use (each one open that
// makes it, one write, one close), and then made durable together: one
// syncfs of the file system, then each folder, and only then is it
// exchanged with DIR by renameat2(RENAME_EXCHANGE): one atomic swap. Where
// the file system cannot exchange, DIR goes to DIR.old-PID and the new folder
// takes its name. The old site is then removed, its files by several threads
// at once, and the parent folder synced. Leftovers of a publish that died
// (DIR.new-N, DIR.old-N of a process N no longer running) are removed first.
//
// Every step but the removals passes through FileStep() (store/storefile.h),
// so the tests can fail or cut any of them. Under the power cut of the tests
// the files are written on one thread: the cut stops the process between two
// steps, as threads doing steps at once would not let it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One file of the site: its path inside the folder ("index.html",
// "golfers/SMITH.html") and its text.
struct SiteFile {
  std::string Path;
  std::string Text;
};

// Where a site may go. false, with the reason in failure, for a DIR that is
// not a folder, is the current (data) folder or holds it, holds the records
// files, or holds anything but a site this program wrote (its index.html
// names the generator) or nothing.
bool SiteTargetUsable(const std::string& dir, std::string& failure);

// Forms file i of the site into file (its path and text, both emptied
// first). Called for each i in 0 .. count - 1 once, from several threads at
// once: it may only read what is shared.
using SiteFileForm = std::function<void(std::size_t i, SiteFile& file)>;

// Writes the folders (in order: "golfers" before "golfers/00"), then the
// count files that form makes, and swaps the new folder into the place of
// dir. false, with the reason in failure, when dir was not replaced or its
// replacement may not last (its parent could not be synced); true once it
// is the new site. failure holds, a line each, what went wrong besides
// (leftovers or the old site that could not be removed, which change
// nothing served), on either return.
bool WriteSite(const std::string& dir, const std::vector<std::string>& folders, std::size_t count,
               const SiteFileForm& form, std::string& failure);

// The mark in the head of every page, which tells a folder this program
// wrote from any other.
extern const char* const SiteGeneratorMeta;  // <meta name="generator" content="Parlenza">
