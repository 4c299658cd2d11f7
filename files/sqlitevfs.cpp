/*
 * Puts a thin VFS between SQLite and its unix VFS, so that faults and power cuts can be played on
 * the database's files. UseFileLayerForSqlite copies the unix VFS and replaces four of its calls;
 * Open then gives each file the LayerMethods table, through which SQLite's later calls on it
 * arrive. A call that counts as a step first asks TakeStep for a verdict, then fails, goes on to
 * the unix VFS or, for a sync, may do nothing and report success. While a power cut is armed,
 * creations, syncs and removals are also noted, which keeps the record of what is durable.
 */
#include "files/sqlitevfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/step.h"

namespace {

// Null until the layer is set up; afterwards the VFS that does the real work.
sqlite3_vfs* Unix = nullptr;
// Static because SQLite keeps the pointer it is registered with, not a copy of the struct.
sqlite3_vfs LayerVfs;

// The layer's file, with the unix VFS's own after it in the same allocation.
// SQLite gives the memory of szOsFile bytes with 8-byte alignment; the unix
// VFS's own file follows at sizeof(LayerFile), a multiple of 8.
struct LayerFile {
  // Must stay first: SQLite holds only a sqlite3_file pointer, which Of() casts back to the whole
  // LayerFile.
  sqlite3_file Base;
  const char* Path;        // valid until xClose, SQLite promises
  bool FolderSyncDue;      // the unix VFS syncs the folder at a new journal's first sync
  sqlite3_file* Real;
};
static_assert(sizeof(LayerFile) % 8 == 0, "the unix VFS's file follows, 8-byte aligned");

// The name in the steps' records: the history's files are in the current
// directory, so their names alone.
std::string FileName(const LayerFile* f) {
  // SQLite opens its temporary files with a null name.
  if (f->Path == nullptr) return "temporary file";
  const char* slash = std::strrchr(f->Path, '/');
  return slash != nullptr ? slash + 1 : f->Path;
}

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

LayerFile* Of(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f); }

// No step: SQLite takes no notice of a failed close, and loses nothing by
// it (a commit is synced before it returns).
int Close(sqlite3_file* f) { return Of(f)->Real->pMethods->xClose(Of(f)->Real); }

int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  LayerFile* file = Of(f);
  const StepVerdict verdict = TakeStep(FileStepKind::Read, FileName(file));
  // EINTR stands for a call interrupted once and then done, so here and in the other steps it goes
  // on to the real call.
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_IOERR_READ;
  if (verdict.After >= 0) return SQLITE_IOERR_READ;   // a short read inside the file: the disk failing
  return file->Real->pMethods->xRead(file->Real, data, amount, offset);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  LayerFile* file = Of(f);
  const StepVerdict verdict =
      TakeStep(FileStepKind::Write, FileName(file), -1, data, static_cast<std::size_t>(amount), offset);
  const bool fails = verdict.Error != 0 && verdict.Error != EINTR;
  // For 4096 bytes with After 512, the first 512 are really written and the call then fails, so
  // the file holds a torn page as after a full disk.
  if (verdict.After >= 0 && verdict.After < amount) {
    // A short write: the part that went out, then the failure.
    if (verdict.After > 0) file->Real->pMethods->xWrite(file->Real, data, static_cast<int>(verdict.After), offset);
    // A short write without an error of its own is reported as a full disk.
    return verdict.Error == ENOSPC || !fails ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
  if (fails) return verdict.Error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  return file->Real->pMethods->xWrite(file->Real, data, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  LayerFile* file = Of(f);
  const StepVerdict verdict = TakeStep(FileStepKind::Truncate, FileName(file));
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_IOERR_TRUNCATE;
  return file->Real->pMethods->xTruncate(file->Real, size);
}

int Sync(sqlite3_file* f, int flags) {
  LayerFile* file = Of(f);
  const bool dataOnly = (flags & SQLITE_SYNC_DATAONLY) != 0;
  const StepVerdict verdict = TakeStep(dataOnly ? FileStepKind::DataSync : FileStepKind::Sync, FileName(file));
  // A skipped sync leaves no note and keeps FolderSyncDue set, so the power cut's record still
  // counts the file as not durable.
  if (verdict.Skip) return SQLITE_OK;
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_IOERR_FSYNC;
  const int rc = file->Real->pMethods->xSync(file->Real, flags);
  // Noted only after the real sync succeeded; a temporary file has no path to note.
  if (rc == SQLITE_OK && PowerCutArmed() && file->Path != nullptr) {
    NoteSyncedPath(file->Path);
    if (file->FolderSyncDue) NoteFolderSynced(FolderOfPath(file->Path));
  }
  // Only the first successful sync of a new journal reaches the folder, so later ones must not
  // claim it.
  if (rc == SQLITE_OK) file->FolderSyncDue = false;
  return rc;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  LayerFile* file = Of(f);
  const StepVerdict verdict = TakeStep(FileStepKind::Stat, FileName(file));
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_IOERR_FSTAT;
  return file->Real->pMethods->xFileSize(file->Real, size);
}

// Locks, controls and shared memory: the unix VFS's own.
int Lock(sqlite3_file* f, int level) { return Of(f)->Real->pMethods->xLock(Of(f)->Real, level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->Real->pMethods->xUnlock(Of(f)->Real, level); }
int CheckReserved(sqlite3_file* f, int* out) { return Of(f)->Real->pMethods->xCheckReservedLock(Of(f)->Real, out); }
int Control(sqlite3_file* f, int op, void* arg) { return Of(f)->Real->pMethods->xFileControl(Of(f)->Real, op, arg); }
int SectorSize(sqlite3_file* f) { return Of(f)->Real->pMethods->xSectorSize(Of(f)->Real); }
int Characteristics(sqlite3_file* f) { return Of(f)->Real->pMethods->xDeviceCharacteristics(Of(f)->Real); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Of(f)->Real->pMethods->xShmMap(Of(f)->Real, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->Real->pMethods->xShmLock(Of(f)->Real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->Real->pMethods->xShmBarrier(Of(f)->Real); }
int ShmUnmap(sqlite3_file* f, int remove) { return Of(f)->Real->pMethods->xShmUnmap(Of(f)->Real, remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Of(f)->Real->pMethods->xFetch(Of(f)->Real, offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Of(f)->Real->pMethods->xUnfetch(Of(f)->Real, offset, page);
}

// Version 3 tells SQLite that the table goes on through the shared memory calls to Fetch and
// Unfetch. The entries are matched by position, so their order is that of sqlite3_io_methods.
const sqlite3_io_methods LayerMethods = {
    3,        Close,      Read,    Write,     Truncate,    Sync,       FileSize, Lock,    Unlock,
    CheckReserved, Control, SectorSize, Characteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  LayerFile* file = Of(f);
  // SQLite calls xClose even after a failed open when pMethods is set, so it stays null until
  // there is a real file to close.
  file->Base.pMethods = nullptr;
  file->Path = name;
  file->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(LayerFile));
  const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
  file->FolderSyncDue =
      create && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
  const StepVerdict verdict = TakeStep(FileStepKind::Open, FileName(file));
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_CANTOPEN;
  struct stat before;
  // Looked up before the open, since afterwards the file exists either way and a new one could not
  // be told from an old one.
  const bool makes = name != nullptr && create && PowerCutArmed() && stat(name, &before) != 0;
  // Passes Unix rather than the layer's VFS, as the unix VFS is to see its own struct.
  const int rc = Unix->xOpen(Unix, name, file->Real, flags, outFlags);
  // Follows the real file's methods, not rc, so that SQLite closes the layer's file exactly when
  // the real one needs closing.
  if (file->Real->pMethods != nullptr) file->Base.pMethods = &LayerMethods;
  if (rc == SQLITE_OK && makes) NoteCreated(name);
  return rc;
}

// Takes up to two steps, the removal and the folder's sync, and then does both in one xDelete
// call.
int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
  const StepVerdict verdict = TakeStep(FileStepKind::Unlink, BaseName(name));
  if (verdict.Error != 0 && verdict.Error != EINTR) return SQLITE_IOERR_DELETE;
  // The folder's sync that makes the removal last (a commit, in DELETE
  // mode), a step of the file removed.
  bool folder = false;
  bool folderFailed = false;
  if (syncFolder) {
    const StepVerdict sync = TakeStep(FileStepKind::FolderSync, BaseName(name));
    folderFailed = sync.Error != 0 && sync.Error != EINTR;
    // A skipped or failed folder sync does not stop the removal: the file goes, but the unix VFS
    // is told not to sync.
    folder = !sync.Skip && !folderFailed;
  }
  // Has to come before xDelete, while the name still leads to the file.
  if (PowerCutArmed()) NoteLosingName(name);
  const int rc = Unix->xDelete(Unix, name, folder ? 1 : 0);
  if (rc == SQLITE_OK && folder && PowerCutArmed()) NoteFolderSynced(FolderOfPath(name));
  // An error of the removal itself comes before the folder's failed sync.
  return rc == SQLITE_OK && folderFailed ? SQLITE_IOERR_DIR_FSYNC : rc;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Unix->xAccess(Unix, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Unix->xFullPathname(Unix, name, size, out);
}

}  // namespace

void UseFileLayerForSqlite() {
  // A second call would otherwise wrap and register again.
  if (Unix != nullptr) return;
  Unix = sqlite3_vfs_find("unix");
  if (Unix == nullptr) return;
  // The copy keeps the unix VFS's own entries for whatever is not replaced below, such as
  // randomness, sleep and time.
  LayerVfs = *Unix;
  LayerVfs.pNext = nullptr;
  LayerVfs.zName = "parlenza";
  // SQLite allocates this many bytes per open file, room for the LayerFile and the unix VFS's file
  // behind it.
  LayerVfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + Unix->szOsFile;
  LayerVfs.xOpen = Open;
  LayerVfs.xDelete = Delete;
  LayerVfs.xAccess = Access;
  LayerVfs.xFullPathname = FullPathname;
  // The 1 makes it the default, used by each later open that names no VFS.
  sqlite3_vfs_register(&LayerVfs, 1);
}
