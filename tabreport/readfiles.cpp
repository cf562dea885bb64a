// The driver's file and the Wintab32.dll files on this program's search
// path, as the file system gives them: the folders the loader searches, in
// its order (the program's folder, the system folder, the Windows folder,
// the folders of PATH), each file's size, time and version information.
#include "placement.h"

#include <string.h>

#include "widetext.h"

typedef BOOL (WINAPI *IsWow64ProcessProc)(HANDLE, PBOOL);
typedef UINT (WINAPI *GetSystemWow64DirectoryWProc)(LPWSTR, UINT);

// Paths and PATH of any length Windows allows.
#define PATH_UNITS 32768

static const WCHAR driverName[] = L"Wintab32.dll";

// The folders searched so far, and the PATH value.
static WCHAR programFolder[PATH_UNITS];
static WCHAR systemFolder[MAX_PATH];
static WCHAR systemFolderAsNamed[MAX_PATH];   // the one GetSystemDirectory names
static WCHAR windowsFolder[MAX_PATH];
static WCHAR pathValue[PATH_UNITS];
static WCHAR folder[PATH_UNITS];
static WCHAR earlierFolder[PATH_UNITS];
static WCHAR candidate[PATH_UNITS];
static WCHAR loadedPath[PATH_UNITS];

// A file by what it is rather than by how its path is spelt: the same file
// under another name (a short name, a redirected system folder) is the same.
typedef struct FileIdentity {
    bool known;
    DWORD volume, indexHigh, indexLow;
} FileIdentity;

static FileIdentity IdentityOf(const WCHAR *path)
{
    FileIdentity identity = { false, 0, 0, 0 };
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    BY_HANDLE_FILE_INFORMATION info;
    if (file == INVALID_HANDLE_VALUE)
        return identity;
    if (GetFileInformationByHandle(file, &info)) {
        identity.known = true;
        identity.volume = info.dwVolumeSerialNumber;
        identity.indexHigh = info.nFileIndexHigh;
        identity.indexLow = info.nFileIndexLow;
    }
    CloseHandle(file);
    return identity;
}

static bool SameFile(const WCHAR *path, const FileIdentity *identity, const WCHAR *otherPath,
                     const FileIdentity *other)
{
    if (identity->known && other->known)
        return identity->volume == other->volume && identity->indexHigh == other->indexHigh
               && identity->indexLow == other->indexLow;
    return SameFolder((const uint16_t *)path, (const uint16_t *)otherPath);
}

// The first version resource of the module, read whole as far as the
// module's memory goes: a size that claims more is cut there.
static BOOL CALLBACK ReadFirstVersion(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param)
{
    VersionInfo *version = (VersionInfo *)param;
    HRSRC resource = FindResourceW(module, name, type);
    HGLOBAL loaded = resource != NULL ? LoadResource(module, resource) : NULL;
    const unsigned char *bytes = loaded != NULL ? (const unsigned char *)LockResource(loaded) : NULL;
    MEMORY_BASIC_INFORMATION memory;
    if (bytes == NULL || VirtualQuery(bytes, &memory, sizeof memory) == 0)
        return FALSE;
    SIZE_T room = (SIZE_T)((const unsigned char *)memory.BaseAddress + memory.RegionSize - bytes);
    DWORD size = SizeofResource(module, resource);
    ReadVersionInfo(bytes, size < room ? size : (uint32_t)room, version);
    return FALSE;
}

static void ReadFacts(const WCHAR *path, FileFacts *facts)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME time;
    memset(facts, 0, sizeof *facts);
    WideText((const uint16_t *)path, PATH_UNITS, TEXT_PLAIN, facts->path, sizeof facts->path);
    if (GetFileAttributesExW(path, GetFileExInfoStandard, &data) && FileTimeToSystemTime(&data.ftLastWriteTime, &time)) {
        facts->found = true;
        facts->size = (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
        facts->year = time.wYear;
        facts->month = time.wMonth;
        facts->day = time.wDay;
        facts->hour = time.wHour;
        facts->minute = time.wMinute;
        facts->second = time.wSecond;
    }
    // As a data file: its code does not run, its resources can be read.
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    facts->library = module != NULL;
    if (module != NULL) {
        EnumResourceNamesW(module, (LPCWSTR)RT_VERSION, ReadFirstVersion, (LONG_PTR)&facts->version);
        FreeLibrary(module);
    }
}

// The folder's text for the report.
static void FolderText(const WCHAR *path, char *text, uint32_t size)
{
    WideText((const uint16_t *)path, PATH_UNITS, TEXT_PLAIN, text, size);
}

// The driver's file in the folder, as the loader would find it there; none
// for a folder the system did not name, whose bare file name would be looked
// for in the current folder instead.
static bool MakeCandidate(const WCHAR *in)
{
    size_t length = lstrlenW(in);
    if (length == 0)
        return false;
    bool separator = in[length - 1] != '\\';
    if (length + separator + lstrlenW(driverName) >= PATH_UNITS)
        return false;
    lstrcpyW(candidate, in);
    if (separator)
        lstrcatW(candidate, L"\\");
    lstrcatW(candidate, driverName);
    return true;
}

static void Look(DriverFiles *files, const WCHAR *in, Place place, const FileIdentity *loaded)
{
    if (!MakeCandidate(in))
        return;
    DWORD attributes = GetFileAttributesW(candidate);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    uint32_t number = files->copyCount++;
    if (number >= MOST_COPIES)
        return;
    Copy *copy = &files->copies[number];
    FileIdentity identity = IdentityOf(candidate);
    copy->place = place;
    copy->loaded = files->pathKnown && SameFile(candidate, &identity, loadedPath, loaded);
    ReadFacts(candidate, &copy->facts);
}

// Whether the PATH folder found from `folderStart` on was searched before:
// it is one of the fixed folders, or an earlier PATH folder.
static bool SearchedBefore(uint32_t folderStart)
{
    const uint16_t *name = (const uint16_t *)folder;
    if (SameFolder(name, (const uint16_t *)programFolder) || SameFolder(name, (const uint16_t *)systemFolder)
        || SameFolder(name, (const uint16_t *)systemFolderAsNamed) || SameFolder(name, (const uint16_t *)windowsFolder))
        return true;
    uint32_t at = 0;
    while (at < folderStart
           && NextPathFolder((const uint16_t *)pathValue, PATH_UNITS, &at, (uint16_t *)earlierFolder, PATH_UNITS))
        if (SameFolder(name, (const uint16_t *)earlierFolder))
            return true;
    return false;
}

static void AddPathFolderText(DriverFiles *files, const WCHAR *in)
{
    char text[PATH_TEXT_SIZE];
    size_t length = strlen(files->pathFolders);
    FolderText(in, text, sizeof text);
    if (length + 2 + strlen(text) + 4 > sizeof files->pathFolders) {
        if (length + 6 <= sizeof files->pathFolders && strcmp(files->pathFolders + length - 3, "...") != 0)
            strcat(files->pathFolders, "; ...");
        return;
    }
    if (length > 0)
        strcat(files->pathFolders, "; ");
    strcat(files->pathFolders, text);
}

static bool IsWow64(void)
{
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    IsWow64ProcessProc isWow64 = (IsWow64ProcessProc)GetProcAddress(kernel32, "IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64 != NULL && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

// This program's system folder: the 32-bit one for a 32-bit program on
// 64-bit Windows, where GetSystemDirectory names the 64-bit one and the file
// system redirects the program's access to it.
static void ReadSystemFolder(DriverFiles *files)
{
    UINT length = GetSystemDirectoryW(systemFolderAsNamed, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        systemFolderAsNamed[0] = 0;
    lstrcpyW(systemFolder, systemFolderAsNamed);
    files->wow64 = IsWow64();
    GetSystemWow64DirectoryWProc wow64Folder = (GetSystemWow64DirectoryWProc)GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "GetSystemWow64DirectoryW");
    if (files->wow64 && wow64Folder != NULL) {
        length = wow64Folder(systemFolder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            lstrcpyW(systemFolder, systemFolderAsNamed);
    }
}

void ReadDriverFiles(HMODULE library, DriverFiles *files)
{
    memset(files, 0, sizeof *files);
    files->bits = (int)sizeof(void *) * 8;
    DWORD length = GetModuleFileNameW(library, loadedPath, PATH_UNITS);
    files->pathKnown = length != 0 && length < PATH_UNITS;
    FileIdentity loaded = { false, 0, 0, 0 };
    if (files->pathKnown) {
        loaded = IdentityOf(loadedPath);
        ReadFacts(loadedPath, &files->loaded);
    }

    length = GetModuleFileNameW(NULL, programFolder, PATH_UNITS);
    if (length == 0 || length >= PATH_UNITS)
        length = 0;
    programFolder[length] = 0;
    WCHAR *name = programFolder + length;
    while (name > programFolder && name[-1] != '\\')
        name--;
    *(name > programFolder + 3 ? name - 1 : name) = 0;
    ReadSystemFolder(files);
    length = GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        windowsFolder[0] = 0;
    FolderText(programFolder, files->programFolder, sizeof files->programFolder);
    FolderText(systemFolder, files->systemFolder, sizeof files->systemFolder);
    FolderText(windowsFolder, files->windowsFolder, sizeof files->windowsFolder);

    // A program in the system or the Windows folder: the loader looks there once.
    Look(files, programFolder, PROGRAM_FOLDER, &loaded);
    if (!SameFolder((const uint16_t *)systemFolder, (const uint16_t *)programFolder))
        Look(files, systemFolder, SYSTEM_FOLDER, &loaded);
    if (!SameFolder((const uint16_t *)windowsFolder, (const uint16_t *)programFolder)
        && !SameFolder((const uint16_t *)windowsFolder, (const uint16_t *)systemFolder))
        Look(files, windowsFolder, WINDOWS_FOLDER, &loaded);
    length = GetEnvironmentVariableW(L"PATH", pathValue, PATH_UNITS);
    if (length == 0 || length >= PATH_UNITS)
        pathValue[0] = 0;
    uint32_t at = 0;
    for (uint32_t start = 0;
         NextPathFolder((const uint16_t *)pathValue, PATH_UNITS, &at, (uint16_t *)folder, PATH_UNITS); start = at) {
        if (SearchedBefore(start))
            continue;
        files->pathFolderCount++;
        AddPathFolderText(files, folder);
        Look(files, folder, PATH_FOLDER, &loaded);
    }
}
