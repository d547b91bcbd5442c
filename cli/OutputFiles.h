#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ostrel::cli
{

// Creates the folder and any missing parents; an existing folder is fine.
bool createOutputFolder(const std::filesystem::path& folder, std::string* error);

// Refuses a file that exists already unless overwriting was asked for.
bool checkWritable(const std::filesystem::path& file, bool overwrite, std::string* error);

// The files of one export (the stems, the MIDI file), written all or none. Each file is first
// written whole to a temporary file in its own folder; commit() moves them all into place.
// When any step fails, every file this set created is removed again (temporary or moved) and
// the error says so; files replaced with `overwrite` are put back. Without `overwrite` an
// existing file is never replaced, even one that appeared a moment ago; with it, such a file
// is replaced too.
class OutputFileSet
{
  public:
    explicit OutputFileSet(bool replaceExisting) : overwrite(replaceExisting) {}
    ~OutputFileSet();
    OutputFileSet(const OutputFileSet&) = delete;
    OutputFileSet& operator=(const OutputFileSet&) = delete;

    bool add(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error);
    // The moved files are appended to `written` in the order they were added. With `overwrite`,
    // the folders of the set are locked (flock on the folder itself) while its files move into
    // place, so that two runs writing the same names never leave a mix of both sets: the later
    // run waits, then replaces the earlier one's set whole.
    bool commit(std::vector<std::filesystem::path>& written, std::string* error);
    // Whether commit() had to wait for another run moving a set into the same folder.
    bool waitedForAnotherRun() const { return waited; }

  private:
    struct Pending
    {
        std::filesystem::path file;
        std::filesystem::path temporary;
    };
    void removeTemporaries();

    bool overwrite;
    bool waited = false;
    std::vector<Pending> pending;
};

} // namespace ostrel::cli
