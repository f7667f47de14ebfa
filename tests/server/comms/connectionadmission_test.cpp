// Who gets a full listener's next connection: a table of the connections held (address,
// order, whether a request is under way) and the newcomer's address.

#include "server/comms/server/connectionadmission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Verdict = Admission::Verdict;

QHostAddress at(int last)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(last));
}

// Rows fill these fields by position, so their order must stay. In a held entry the first number
// is what givesWay names and the third is its order, lower being older: of {2, at(5), 3, false}
// and {3, at(5), 1, false}, connection 3 goes.
struct Case {
    std::string what;
    std::vector<HeldConnection> held;
    int newcomer; // its address's last byte
    // Per address first, then in total: {2, 8} fills one address at two connections, {8, 4} the
    // whole listener at four.
    ConnectionCaps caps;
    Verdict verdict;
    int givesWay;
};

class ConnectionAdmissionTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(ConnectionAdmissionTest, ChoosesWhoGivesWay)
{
    const Case &c = GetParam();
    const Admission admission = admitConnection(c.held, at(c.newcomer), c.caps);
    EXPECT_EQ(admission.verdict, c.verdict);
    if (c.verdict == Verdict::AdmitInPlaceOf)
        EXPECT_EQ(admission.givesWay, c.givesWay);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConnectionAdmissionTest,
    ::testing::Values(
        Case{"room", {{2, at(5), 1, false}}, 5, {2, 4}, Verdict::Admit, 0},
        Case{"own address full: its oldest waiting one", {{2, at(5), 3, false}, {3, at(5), 1, false}, {4, at(6), 0, false}},
             5, {2, 8}, Verdict::AdmitInPlaceOf, 3},
        Case{"own address full: one under way is passed over", {{2, at(5), 1, true}, {3, at(5), 2, false}},
             5, {2, 8}, Verdict::AdmitInPlaceOf, 3},
        Case{"own address full, all under way", {{2, at(5), 1, true}, {3, at(5), 2, true}, {4, at(6), 0, false}},
             5, {2, 8}, Verdict::Refuse, 0},
        Case{"all full: the greediest address's oldest",
             {{2, at(7), 1, false}, {3, at(8), 5, false}, {4, at(8), 4, false}, {5, at(9), 0, false}},
             5, {8, 4}, Verdict::AdmitInPlaceOf, 4},
        Case{"all full: the greediest's waiting one, not its one under way",
             {{2, at(7), 1, false}, {3, at(8), 2, true}, {4, at(8), 3, false}},
             5, {8, 3}, Verdict::AdmitInPlaceOf, 4},
        Case{"all full, one each: the oldest", {{2, at(7), 9, false}, {3, at(8), 4, false}},
             5, {8, 2}, Verdict::AdmitInPlaceOf, 3},
        Case{"all full, all under way", {{2, at(7), 1, true}, {3, at(8), 2, true}},
             5, {8, 2}, Verdict::Refuse, 0}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique,
        // so two texts may not differ in punctuation alone.
        std::string name;
        for (const char ch : info.param.what)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
