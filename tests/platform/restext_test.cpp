#include <gtest/gtest.h>

#include "errortype.h"
#include "platform/restext.h"
#include "support/fakes.h"

namespace rvk {
namespace {

using test::fakeresources;
using failat = fakeresources::failat;

TEST(restext, LoadsHandsOutBytesAndSizeAndFreesOnce) {
    fakeresources res;
    res.data[resid::english] = std::string("ab\r\n\0\0", 6);
    {
        restext holder(res);
        EXPECT_EQ(holder.data(), nullptr);
        holder.loadres(resid::english);
        ASSERT_EQ(holder.size(), 6u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.data()), holder.size()), res.data[resid::english]);
        holder.freeres();
        EXPECT_EQ(res.frees, 1);
        EXPECT_EQ(holder.data(), nullptr);
        EXPECT_EQ(holder.size(), 0u);
        holder.freeres();  // a second release calls nothing
    }
    EXPECT_EQ(res.frees, 1);
}

TEST(restext, EveryFailingStepRaisesCode1AndReleasesNothing) {
    for (failat f : {failat::find, failat::size, failat::load, failat::lock}) {
        fakeresources res;
        res.data[resid::chinese] = "table";
        res.failures[resid::chinese] = f;
        {
            restext holder(res);
            try {
                holder.loadres(resid::chinese);
                ADD_FAILURE() << "no failure at step " << static_cast<int>(f);
            } catch (const errortype& e) {
                EXPECT_EQ(e.code, 1);
            }
            EXPECT_EQ(holder.data(), nullptr);
        }
        EXPECT_EQ(res.frees, 0);
    }
}

TEST(restext, MissingAndEmptyResourcesFailAlike) {
    fakeresources res;
    res.data[resid::banner] = "";
    for (std::uint16_t id : {resid::banner, std::uint16_t{999}}) {
        restext holder(res);
        EXPECT_THROW(holder.loadres(id), errortype) << id;
    }
    EXPECT_EQ(res.frees, 0);
}

TEST(restext, IsReleasedWhenAFailurePassesThroughItsOwner) {
    fakeresources res;
    res.data[resid::english] = "x";
    try {
        restext holder(res);
        holder.loadres(resid::english);
        throw exittype{};
    } catch (const exittype&) {}
    EXPECT_EQ(res.frees, 1);
}

// The program's own module: the data files as built into this program.
TEST(restext, ProgramCarriesTheFourDataFiles) {
    auto files = fakeresources::withprogramdata();
    for (std::uint16_t id : {resid::english, resid::banner, resid::chinese, resid::tune}) {
        restext holder(resourcemodule::program());
        holder.loadres(id);
        ASSERT_EQ(holder.size(), files.data[id].size()) << id;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.data()), holder.size()), files.data[id]) << id;
    }
    restext english(resourcemodule::program());
    english.loadres(resid::english);
    std::string tail(reinterpret_cast<const char*>(english.data()) + english.size() - 4, 4);
    EXPECT_EQ(tail, std::string("\r\n\0\0", 4));
    restext none(resourcemodule::program());
    EXPECT_THROW(none.loadres(107), errortype);
}

}  // namespace
}  // namespace rvk
