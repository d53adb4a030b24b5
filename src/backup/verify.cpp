/*
 * Checks the backup folder in two directions: from the history rows to the version files they
 * name, then from the files in the folder back to the rows. The whole history is first read into
 * memory; each row then passes through tests that go from cheap to costly, with a version's bytes
 * read only when its presence and size are right. Findings and counts from both directions gather
 * in one VerifyResult, which the checker holds by reference. The search for files without a row
 * depends on the complete row list, so it runs last and only when the history was read to its end.
 */
#include "backup/verify.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "backup/backup_internal.h"
#include "backup/folder_operation.h"
#include "backup/version_name.h"
#include "catalogue/version_hashes.h"
#include "platform/content_hash.h"
#include "platform/native_file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace backup {
namespace {

using internal::FileSystemPath;
using internal::FoldedVersion;

// A history row as the check needs it.
struct HistoryRow {
    std::string source_path;
    std::string destino;
    std::uint32_t size = 0;
};

// Every history row in stored order; `unfinished` gets why when the rows after some could not
// be read.
std::vector<HistoryRow> ReadHistory(catalogue::Historial& historial, platform::Status& unfinished) {
    // The rows are copied out because each read reuses the same record, HIS. Its text fields come
    // padded with blanks, which would otherwise become part of the paths.
    std::vector<HistoryRow> rows;
    historial.Set();
    // Tells the two ends of the loop apart: it stays ok after the last row and holds the reason
    // when reading failed. The rows read until then are returned in both cases.
    platform::Status ended_early;
    while (internal::NextRow(historial, &ended_early)) {
        rows.push_back({std::string(platform::TrimTrailingBlanks(historial.HIS.ARCHIVO.view())),
                        std::string(platform::TrimTrailingBlanks(historial.HIS.DESTINO.view())),
                        historial.HIS.SIZE});
    }
    if (!ended_early.ok()) {
        unfinished = platform::Status::IoError(
            "the history could not be read to its end: " + ended_early.ToString(),
            ended_early.path());
    }
    return rows;
}

// What the check of one version file's bytes found, kept so that rows naming one version read
// it once.
struct ContentCheck {
    // None when the bytes match, and also when there was no hash to compare them with; that second
    // case shows only in the result's counts.
    std::optional<VersionProblemKind> problem;
    std::string detail;
};

class Checker {
public:
    Checker(platform::FileSystem& file_system, const ProgressCallback& progress,
            VerifyResult& result)
        : file_system_(file_system), progress_(progress), result_(result) {
        // A hash store that cannot be opened does not stop the check: hashes_ stays null, and
        // versions are still read through, so unreadable ones are still found.
        platform::Result<std::unique_ptr<catalogue::VersionHashes>> opened =
            catalogue::VersionHashes::Open();
        if (opened.ok()) hashes_ = std::move(opened.value());
    }

    void CheckRow(const HistoryRow& row) {
        const std::string_view path = FileSystemPath(row.destino);
        const platform::PathInfo info = file_system_.Examine(path);
        if (!info.exists) {
            Problem(VersionProblemKind::kMissing, row, "the version is not in the backup folder");
            return;
        }
        if (!info.entry) {
            Problem(VersionProblemKind::kNotAFile, row,
                    "what lies under the version's name is no plain file, or cannot be examined");
            return;
        }
        // Compared for each row, before the cache is asked, because rows naming one version may
        // record different sizes. With a file of 100 bytes and rows saying 100 and 120, the first
        // goes on to the content and the second is reported here.
        if (info.entry->size != row.size) {
            Problem(VersionProblemKind::kWrongSize, row,
                    "it holds " + std::to_string(info.entry->size) + " bytes, its history row " +
                        std::to_string(row.size));
            return;
        }
        // Spellings of one version share this key. An empty key identifies no version, so its
        // check is used once and not cached; otherwise unrelated versions would share one finding.
        const std::string key = FoldedVersion(row.destino);
        auto checked = checked_.find(key);
        if (key.empty() || checked == checked_.end()) {
            ContentCheck check = CheckContent(row.destino, key);
            if (key.empty()) {
                if (check.problem) Problem(*check.problem, row, check.detail);
                return;
            }
            checked = checked_.emplace(key, std::move(check)).first;
        }
        // The detail is copied, not moved, so the cached finding stays whole for the next row
        // naming this version.
        if (checked->second.problem) Problem(*checked->second.problem, row, checked->second.detail);
    }

private:
    // Reads the version once and compares its hash with the one kept, or keeps it when the
    // catalogue has none yet.
    ContentCheck CheckContent(const std::string& destino, const std::string& key) {
        const std::string native = resolver_.Resolve(FileSystemPath(destino));
        Progress reading;
        reading.copying = destino;
        const platform::CopyProgress told = TellingBytes(progress_, reading);
        const platform::Result<platform::FileContent> content =
            platform::HashFileContent(native, told);
        if (!content.ok()) {
            return {VersionProblemKind::kUnreadable, content.status().message()};
        }
        const std::string hash = content->hash.Text();
        // Reached only after a full read, so a version counted here is at least readable.
        if (key.empty() || hashes_ == nullptr) {
            ++result_.versions_without_hash;
            return {};
        }
        // A failed lookup is kept apart from a lookup that finds no hash: only the second may
        // record one, since a hash that could not be read may exist and must not be replaced by
        // that of the present bytes.
        const platform::Result<std::optional<catalogue::RecordedHash>> recorded =
            hashes_->Find(key);
        if (recorded.ok() && recorded.value()) {
            if (recorded.value()->hash == hash && recorded.value()->size == content->size) {
                return {};
            }
            return {VersionProblemKind::kWrongContent,
                    "its bytes are not those it was stored with (content hash " + hash +
                        ", stored with " + recorded.value()->hash + ")"};
        }
        // A version stored before the catalogue kept hashes: this check gives it its hash.
        if (recorded.ok() && hashes_->Change({{key, destino, {content->size, hash}}}, {}).ok()) {
            ++result_.hashes_recorded;
        } else {
            ++result_.versions_without_hash;
        }
        return {};
    }

    void Problem(VersionProblemKind kind, const HistoryRow& row, std::string detail) {
        result_.problems.push_back({kind, row.destino, row.source_path, std::move(detail)});
    }

    platform::FileSystem& file_system_;
    const ProgressCallback& progress_;
    VerifyResult& result_;
    platform::PathResolver resolver_;
    // Null when the store could not be opened.
    std::unique_ptr<catalogue::VersionHashes> hashes_;
    // By folded version name; empty keys are not put in.
    std::unordered_map<std::string, ContentCheck> checked_;
};

// The versions in the backup folder that no history row names, in the order of their names.
std::vector<VersionProblem> VersionsWithoutRow(platform::FileSystem& file_system,
                                               const std::vector<HistoryRow>& rows) {
    std::unordered_set<std::string> named;
    // Folded on both sides of the comparison, so a row that spells the name differently still
    // claims its file.
    for (const HistoryRow& row : rows) named.insert(FoldedVersion(row.destino));
    // The lock file's name is there, so that this reads no listing of the folder.
    const std::string folder = file_system.TemporaryFolderOf(
        std::string(kBackupFolder) + ".arcavex.lock", platform::LinkAtTarget::kReplace);
    std::vector<std::string> names = platform::FolderEntries(folder);
    std::sort(names.begin(), names.end());
    std::vector<VersionProblem> problems;
    for (const std::string& name : names) {
        // Other files kept in the folder are passed over, as are, below, version names under which
        // no plain file can be examined.
        if (!ParseVersionName(name)) continue;
        const std::string version = kBackupFolder + name;
        if (named.contains(FoldedVersion(version))) continue;
        if (!file_system.Examine(version).entry) continue;
        problems.push_back(
            {VersionProblemKind::kWithoutRow, version, "", "no history row names this version"});
    }
    return problems;
}

}  // namespace

VerifyResult VerifyBackupFolder(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                                const ProgressCallback& progress) {
    VerifyResult result;
    // Lives until the function returns, so the folder stays held through both directions of the
    // check.
    FolderOperation operation(file_system, OperationKind::kCheck, progress, &catalogue.errors());
    if (!operation.refusal().ok()) {
        result.unfinished = operation.refusal();
        return result;
    }
    catalogue::OpenSet open{&catalogue.historial()};
    // A failure partway sets result.unfinished, yet the rows already read are still checked below.
    const std::vector<HistoryRow> rows = ReadHistory(catalogue.historial(), result.unfinished);
    Checker checker(file_system, progress, result);
    Progress told;
    told.files_to_examine = static_cast<std::int64_t>(rows.size());
    for (const HistoryRow& row : rows) {
        told.copying = row.destino;
        // Sent before the row is checked, so files_done counts the rows finished so far: three
        // rows give 0, 1 and 2 of 3, and the report after the loop gives 3 of 3. An empty history
        // gives just that last report, 0 of 0.
        Report(progress, told);
        checker.CheckRow(row);
        ++result.rows_checked;
        told.files_done = result.rows_checked;
    }
    told.copying = {};
    Report(progress, told);
    // A history not read to its end leaves versions whose rows were never seen.
    if (result.unfinished.ok()) {
        std::vector<VersionProblem> without_row = VersionsWithoutRow(file_system, rows);
        result.problems.insert(result.problems.end(), without_row.begin(), without_row.end());
    }
    return result;
}

}  // namespace backup
