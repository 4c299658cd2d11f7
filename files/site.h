#pragma once
// A folder written whole and put in the place of another in one step, for
// `parlenza publish`: a web server serving DIR finds the old site or the new
// one, never half of either.
//
// The new folder is made beside DIR as DIR.new-PID, its files written and
// synced (one syncfs of the file system, then each folder), and then
// exchanged with DIR by renameat2(RENAME_EXCHANGE): one atomic swap. Where
// the file system cannot exchange, DIR goes to DIR.old-PID and the new folder
// takes its name. The old site is then removed and the parent folder synced.
// Leftovers of a publish that died (DIR.new-N, DIR.old-N of a process N no
// longer running) are removed first.
//
// Every step but the removals passes through FileStep() (store/storefile.h),
// so the tests can fail or cut any of them.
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

// Writes the folders (in order: "golfers"), then count files, file(i) for
// each in order (it may wait for file i to be formed), and swaps the new
// folder into the place of dir. false, with the message shown, when dir was
// not replaced; true once it is the new site (a failure to sync its parent
// or remove the old one is then shown too, and changes nothing served).
bool WriteSite(const std::string& dir, const std::vector<std::string>& folders, std::size_t count,
               const std::function<const SiteFile&(std::size_t)>& file);

// The mark in the head of every page, which tells a folder this program
// wrote from any other.
extern const char* const SiteGeneratorMeta;  // <meta name="generator" content="Parlenza">
