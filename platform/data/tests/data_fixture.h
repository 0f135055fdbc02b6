// What the data tests share: a scratch database file in the test's platform
// root, made and inspected through SQLite directly (a second connection, as
// another program would hold it), and a connection of ours opened on it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/data/connection.h"
#include "platform/paths.h"

namespace platform::data::testing {

inline constexpr const char* kPeopleTable =
    "CREATE TABLE People (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, age INTEGER "
    "CONSTRAINT age_not_negative CHECK (age >= 0), score REAL, photo BLOB, active BOOLEAN)";

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = PlatformRoot() + "/test.db";
        ASSERT_EQ(sqlite3_open(path_.c_str(), &other_), SQLITE_OK);
        Sql(kPeopleTable);
        ASSERT_TRUE(connection_.Open("Provider=sqlite; Data Source=" + path_ + ";"));
    }
    void TearDown() override { sqlite3_close(other_); }

    // Runs SQL on the second connection; fails the test on an error.
    void Sql(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(other_, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    // Adds people named P1..Pn aged 1..n through the second connection.
    void AddPeople(int n) {
        Sql("BEGIN");
        for (int i = 1; i <= n; ++i)
            Sql("INSERT INTO People (name, age) VALUES ('P" + std::to_string(i) + "', " +
                std::to_string(i) + ")");
        Sql("COMMIT");
    }
    // The first column of the first row of a query on the second connection,
    // as text ("" for none or Null).
    std::string Query(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(other_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

    std::string path_;
    sqlite3* other_ = nullptr;
    Connection connection_;
};

}  // namespace platform::data::testing
