/*
 * Checks that a transaction left without a commit is undone when its scope ends, and that the
 * administrator flag of the current user decides whether that user counts as restricted. The store
 * test runs under a temporary root and closes its connection before that root is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/identity.h"
#include "platform/store.h"
#include "test_root.h"

TEST(Store, TransactionRollsBackUnlessCommitted) {
  tovtest::TempRoot root;
  ASSERT_TRUE(platform::store::EnsureSchema("t", "CREATE TABLE IF NOT EXISTS t(v INTEGER)"));
  sqlite3* db = platform::store::Db();
  {
    platform::store::Transaction tx(db);
    ASSERT_TRUE(tx.ok());
    sqlite3_exec(db, "INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr);
  }
  {
    platform::store::Transaction tx(db);
    sqlite3_exec(db, "INSERT INTO t VALUES(2)", nullptr, nullptr, nullptr);
    ASSERT_TRUE(tx.Commit());
  }
  // Had the uncommitted row survived, the joined text would be "1,2" instead of "2".
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT group_concat(v) FROM t", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "2");
  sqlite3_finalize(st);
  platform::store::CloseThreadConnection();
}

TEST(Identity, RestrictedUserCanBeSet) {
  platform::UserIdentity u = platform::CurrentUser();
  u.administrator = false;
  platform::SetCurrentUser(u);
  EXPECT_TRUE(platform::IsRestrictedUser());
  u.administrator = true;
  platform::SetCurrentUser(u);
  EXPECT_FALSE(platform::IsRestrictedUser());
}
