// Every key code through the desktop program's real keyboard callbacks: only the keys in its table act, each as its row says.
#include "input/input.h"
#include "tests/keys/keys_scene.h"

#include <GL/glut.h>
#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

using keys::Effect;

namespace {

// The desktop's two tables. Escape (27) ends the program and has its own test.
const std::map<int, Effect> charkeys = {
    {'A', Effect::shiftup},  {'S', Effect::shiftdown}, {'d', Effect::shiftdown},
    {'l', Effect::rquadup},  {'o', Effect::r_quaddown}, {'r', Effect::rquaddown},
    {'s', Effect::r_quadup}, {'x', Effect::shiftup},
};
const std::map<int, Effect> specialkeys = {
    {GLUT_KEY_LEFT, Effect::moveleft},
    {GLUT_KEY_UP, Effect::releaseblock},
    {GLUT_KEY_RIGHT, Effect::moveright},
    {GLUT_KEY_DOWN, Effect::movedown},
};

Effect lookup(const std::map<int, Effect>& table, int key)
{
    const auto row = table.find(key);
    return row == table.end() ? Effect::nothing : row->second;
}

// GLUT passes the pointer's position with every key; it must never matter.
const std::pair<int, int> mice[] = {{0, 0}, {-7, 100000}, {INT_MIN, INT_MAX}};

// Special-key codes: a wide band around the real ones, every power of two and
// its negative, and each arrow's code plus multiples of 256 and 65536 (which a
// narrowing of the code to a byte or a short would mistake for the arrow).
std::vector<int> specialcodes()
{
    std::vector<int> codes;
    for (int key = -4096; key <= 4096; key++)
        codes.push_back(key);
    codes.insert(codes.end(), {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX});
    for (int k = 13; k <= 30; k++) {
        codes.push_back(1 << k);
        codes.push_back(-(1 << k));
    }
    for (int arrow = GLUT_KEY_LEFT; arrow <= GLUT_KEY_DOWN; arrow++)
        for (long long m : {256LL, 512LL, 65536LL, 131072LL, 16777216LL, 8388607LL * 256, -8388608LL * 256})
            for (long long sign : {1LL, -1LL}) {
                const long long code = arrow + sign * m;
                if (code >= INT_MIN && code <= INT_MAX && (code < -4096 || code > 4096))
                    codes.push_back(static_cast<int>(code));
            }
    return codes;
}

} // namespace

TEST(EveryKey, ScenesTellTheOperationsApart)
{
    // Otherwise a key doing the wrong operation could pass for the right one.
    const auto all = keys::alleffects;
    for (size_t a = 0; a < std::size(keys::alleffects); a++)
        for (size_t b = a + 1; b < std::size(keys::alleffects); b++)
            EXPECT_FALSE(keys::expected(all[a]) == keys::expected(all[b]))
                << keys::name(all[a]) << " and " << keys::name(all[b]) << " leave the same state";
}

TEST(EveryKey, EveryCharacterCodeDoesWhatItsRowSays)
{
    int tried = 0;
    for (int key = 0; key < 256; key++) {
        if (key == 27)
            continue;
        const Effect effect = lookup(charkeys, key);
        const keys::State want = keys::expected(effect);
        for (auto [mx, my] : mice) {
            SCOPED_TRACE(testing::Message() << "key " << key << " (" << keys::name(effect) << "), mouse " << mx << ","
                                            << my);
            keys::setscene();
            keydown(static_cast<unsigned char>(key), mx, my);
            EXPECT_EQ(keys::snapshot(), want);
            tried++;
        }
    }
    EXPECT_EQ(tried, 255 * 3);
}

TEST(EveryKey, EverySpecialCodeDoesWhatItsRowSays)
{
    const std::vector<int> codes = specialcodes();
    for (int key : codes) {
        const Effect effect = lookup(specialkeys, key);
        const keys::State want = keys::expected(effect);
        for (auto [mx, my] : mice) {
            SCOPED_TRACE(testing::Message() << "special key " << key << " (" << keys::name(effect) << "), mouse "
                                            << mx << "," << my);
            keys::setscene();
            specialkey(key, mx, my);
            EXPECT_EQ(keys::snapshot(), want);
        }
    }
    RecordProperty("special_codes_tried", static_cast<int>(codes.size()));
}

TEST(EveryKey, NoKeyReleaseDoesAnything)
{
    const keys::State want = keys::expected(Effect::nothing);
    for (int key = 0; key < 256; key++) {
        SCOPED_TRACE(testing::Message() << "release of key " << key);
        keys::setscene();
        keyup(static_cast<unsigned char>(key), key, -key);
        EXPECT_EQ(keys::snapshot(), want);
    }
}

TEST(EveryKeyDeathTest, EscapeEndsWithStatusZeroWhereverThePointerIs)
{
    for (auto [mx, my] : mice) {
        SCOPED_TRACE(testing::Message() << "mouse " << mx << "," << my);
        // Standard output joins standard error in the child, so the matcher
        // sees anything the exit path would print.
        EXPECT_EXIT(
            {
                keys::setscene();
                fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                keydown(27, mx, my);
            },
            ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    }
}
