// While a table's transaction holds the catalogue's write lock, no message window may wait for
// a person: the notices raised meanwhile are shown once the transaction has committed or
// rolled back (and the last of several open ones has), and are logged at once.
#include <gtest/gtest.h>

#include "catalogue/tables.h"
#include "support/catalogue_fixture.h"

namespace catalogue {
namespace {

using testing_support::CatalogueFixture;

void RaiseNotice(CatalogueFixture& fixture) {
    fixture.errors.Throw(platform::MessageId::kInvalidKey, {{"File", "Historial"}});
}

TEST(TransactionNotices, ANoticeRaisedInATransactionIsShownAfterItsCommit) {
    CatalogueFixture fixture;
    const OpenSet tables{&fixture.catalogue.historial(), &fixture.catalogue.archivos()};
    ASSERT_TRUE(fixture.catalogue.historial().BeginTransaction().ok());
    ASSERT_TRUE(fixture.catalogue.archivos().BeginTransaction().ok());
    RaiseNotice(fixture);
    ASSERT_TRUE(fixture.catalogue.historial().Commit().ok());
    EXPECT_TRUE(fixture.sink.shown.empty()) << "the watched files still hold their lock";
    ASSERT_TRUE(fixture.catalogue.archivos().Commit().ok());
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid Key"});
    RaiseNotice(fixture);
    EXPECT_EQ(fixture.sink.shown.size(), 2u);
}

TEST(TransactionNotices, ARollbackOrAClosedTableEndsTheHoldToo) {
    CatalogueFixture fixture;
    Historial& historial = fixture.catalogue.historial();
    historial.OpenTable();
    ASSERT_TRUE(historial.BeginTransaction().ok());
    RaiseNotice(fixture);
    historial.Rollback();
    EXPECT_EQ(fixture.sink.shown.size(), 1u);
    ASSERT_TRUE(historial.BeginTransaction().ok());
    RaiseNotice(fixture);
    historial.CloseTable();
    EXPECT_EQ(fixture.sink.shown.size(), 2u);
    historial.Rollback();  // no transaction left: nothing more to release
    RaiseNotice(fixture);
    EXPECT_EQ(fixture.sink.shown.size(), 3u);
}

}  // namespace
}  // namespace catalogue
