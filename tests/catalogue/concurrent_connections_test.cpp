// Connections of one program over the same catalogue file, each used by a thread of its own, as
// the window and the resident watch use theirs: while one writes, the other reads every page
// back where it asked for it, and no transaction is seen in part.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/temp_working_folder.h"

namespace {

constexpr int kTransactions = 40;
constexpr int kRowsPerTransaction = 50;
// Rows of a few hundred bytes: each transaction fills and splits pages all over the file.
std::string BodyOf(sqlite3_int64 id) { return std::string(300, static_cast<char>('a' + id % 26)); }

class Connection {
public:
    Connection() {
        EXPECT_EQ(sqlite3_open("shared.sqlite", &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 10'000);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int Run(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3* get() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Writes the transactions, each a run of ids spread over the table's key range.
void WriteAll(std::atomic<bool>& done, std::atomic<int>& failures) {
    Connection db;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO t(id, body) VALUES(?, ?)", -1, &insert, nullptr);
    for (int transaction = 0; transaction < kTransactions; ++transaction) {
        if (db.Run("BEGIN IMMEDIATE") != SQLITE_OK) ++failures;
        for (int row = 0; row < kRowsPerTransaction; ++row) {
            const sqlite3_int64 id = sqlite3_int64{row} * kTransactions + transaction;
            const std::string body = BodyOf(id);
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_text(insert, 2, body.c_str(), static_cast<int>(body.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE) ++failures;
            sqlite3_reset(insert);
        }
        if (db.Run("COMMIT") != SQLITE_OK) ++failures;
    }
    sqlite3_finalize(insert);
    done = true;
}

// Reads the whole table in one read transaction: the rows counted, or -1 when a row was not
// what was written or the read failed.
int ReadAll(Connection& db) {
    sqlite3_stmt* scan = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT id, body FROM t ORDER BY id", -1, &scan, nullptr) !=
        SQLITE_OK) {
        return -1;
    }
    int rows = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(scan)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(scan, 0);
        const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(scan, 1));
        if (body == nullptr || BodyOf(id) != body) rows = -1;
        if (rows >= 0) ++rows;
    }
    sqlite3_finalize(scan);
    return step == SQLITE_DONE ? rows : -1;
}

TEST(ConcurrentConnections, ReadsSeeWholeTransactionsWhileAnotherThreadWrites) {
    for (const char* journal : {"PRAGMA journal_mode=WAL", "PRAGMA journal_mode=DELETE"}) {
        SCOPED_TRACE(journal);
        testing_support::TempWorkingFolder folder;
        {
            Connection setup;
            ASSERT_EQ(setup.Run(journal), SQLITE_OK);
            ASSERT_EQ(setup.Run("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT NOT NULL)"),
                      SQLITE_OK);
        }
        std::atomic<bool> done{false};
        std::atomic<int> write_failures{0};
        int reads = 0;
        int bad_reads = 0;
        int last_rows = 0;
        {
            Connection reader;
            std::thread writer(WriteAll, std::ref(done), std::ref(write_failures));
            while (!done || reads == 0) {
                const int rows = ReadAll(reader);
                ++reads;
                if (rows < 0 || rows % kRowsPerTransaction != 0 || rows < last_rows) {
                    ++bad_reads;
                } else {
                    last_rows = rows;
                }
            }
            writer.join();
            EXPECT_EQ(ReadAll(reader), kTransactions * kRowsPerTransaction);
        }
        EXPECT_EQ(write_failures, 0);
        EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads";
        Connection check;
        sqlite3_stmt* integrity = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(check.get(), "PRAGMA integrity_check", -1, &integrity, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_step(integrity), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(integrity, 0)), "ok");
        sqlite3_finalize(integrity);
    }
}

}  // namespace
