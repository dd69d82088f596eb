/*
 * Checks the compaction formula from its single steps up to its memo. The inputs go through
 * Classify, which turns them into classes; MeanCoefficient averages the six coefficients those
 * classes select, and CompactionAfterPass works out the degree after a pass, or no value where it
 * fails. Two worked examples and a table of coefficients fix the numbers, further tests the class
 * limits, failures and rounding. The rest hold the code to its surroundings: the caller's
 * floating-point modes and flags must come back unchanged, and CompactionMemo must agree with the
 * direct computation. Tests that alter the processor's floating-point state put it back before
 * they end.
 */
#include "model/ModelFormula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__GLIBC__) && defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace kvmod;

namespace {

// The first worked example, also used as the base that other tests vary. It uses the coefficients
// for layer 1, and its nijboer value is 100 * 4750 / (1200 * 1680) = 0.23562, just above the class
// limit near 0.23.
ModelInputs testInputs()
{
    ModelInputs in;
    in.VerdIn = 840;
    in.Ue = 1;
    in.Temp = 200;
    in.Geschw = 30;
    in.Frequenz = 0;
    in.Vost = 2;
    in.Zsw = 0;
    in.Schicht = 1;
    in.BandageBr = 1680;
    in.BandageDm = 1200;
    in.Last = 4750;
    return in;
}

// The second worked example, with the coefficients of the other layer set. A BandageBr of 0 leaves
// nothing to divide by, so the nijboer value falls back to 0.2, which is class 1.
ModelInputs secondInputs()
{
    ModelInputs in;
    in.VerdIn = 900;
    in.Ue = 3;
    in.Temp = 1100;
    in.Geschw = 50;
    in.Frequenz = 450;
    in.Vost = 3;
    in.Zsw = 300;
    in.Schicht = 2;
    in.BandageBr = 0;
    in.BandageDm = 1200;
    in.Last = 4750;
    return in;
}

} // namespace

TEST(ModelFormulaTest, WorkedExamplesStepByStep)
{
    const ModelClasses first = Classify(testInputs());
    EXPECT_EQ(first.Uecl, 1);
    EXPECT_EQ(first.Tempcl, 1);
    EXPECT_EQ(first.Schichtcl, 1);
    EXPECT_NEAR(first.Nijboer, 0.23562, 1e-5);
    EXPECT_EQ(first.Nijboercl, 2);
    // The six coefficients add up to 0.23 + 0.23 + 0.24 + 0.26 + 0.22 + 0.26 = 1.44, and a sixth
    // of that is 0.24.
    EXPECT_NEAR(MeanCoefficient(first), 0.24, 1e-15);
    EXPECT_EQ(CompactionAfterPass(840, first, 1.0), 866);

    const ModelClasses second = Classify(secondInputs());
    EXPECT_EQ(second.Tempcl, 3);
    EXPECT_EQ(second.Geschwcl, 2);
    EXPECT_EQ(second.Frequenzcl, 3);
    EXPECT_EQ(second.Vostcl, 2);
    EXPECT_EQ(second.Zswcl, 3);
    EXPECT_EQ(second.Schichtcl, 2);
    EXPECT_EQ(second.Nijboer, 0.2);
    EXPECT_EQ(second.Nijboercl, 1);
    // Here the sum is 0.29 + 0.27 + 0.29 + 0.29 + 0.29 + 0.291666 = 1.721666, divided by 6.
    EXPECT_NEAR(MeanCoefficient(second), 0.286944333, 1e-9);
    EXPECT_EQ(CompactionAfterPass(900, second, 1.0), 915);
}

TEST(ModelFormulaTest, EachClassPicksItsCoefficientFromTheLayersSet)
{
    // One class changed at a time from the lowest ones (nijboer class 2), in both sets: the six coefficients
    // the model's table gives for it, and the degree after a pass from 50.0 % worked out from them.
    const struct
    {
        int32_t schicht;
        int32_t inputs[6]; // temp, geschw, zsw, vost, frequenz, BandageBr (BandageDm 1200, Last 4750)
        double d[6];
        int32_t verdOut;
    } cases[] = {
        {1, {950, 40, 0, 2, 200, 1680}, {0.23, 0.23, 0.24, 0.26, 0.22, 0.26}, 816},
        {1, {951, 40, 0, 2, 200, 1680}, {0.23, 0.23, 0.24, 0.26, 0.22, 0.26}, 816},
        {1, {1150, 40, 0, 2, 200, 1680}, {0.25, 0.23, 0.24, 0.26, 0.22, 0.26}, 816},
        {1, {1250, 40, 0, 2, 200, 1680}, {0.24, 0.23, 0.24, 0.26, 0.22, 0.26}, 816},
        {1, {1251, 40, 0, 2, 200, 1680}, {0.27, 0.23, 0.24, 0.26, 0.22, 0.26}, 817},
        {1, {950, 41, 0, 2, 200, 1680}, {0.23, 0.28, 0.24, 0.26, 0.22, 0.26}, 818},
        {1, {950, 40, 250, 2, 200, 1680}, {0.23, 0.23, 0.26, 0.26, 0.22, 0.26}, 816},
        {1, {950, 40, 251, 2, 200, 1680}, {0.23, 0.23, 0.30, 0.26, 0.22, 0.26}, 818},
        {1, {950, 40, 0, 3, 200, 1680}, {0.23, 0.23, 0.24, 0.22, 0.22, 0.26}, 814},
        {1, {950, 40, 0, 2, 400, 1680}, {0.23, 0.23, 0.24, 0.26, 0.27, 0.26}, 818},
        {1, {950, 40, 0, 2, 401, 1680}, {0.23, 0.23, 0.24, 0.26, 0.26, 0.26}, 817},
        {1, {950, 40, 0, 2, 200, 0}, {0.23, 0.23, 0.24, 0.26, 0.22, 0.23}, 815},
        {2, {950, 40, 0, 2, 200, 1680}, {0.24, 0.30, 0.29, 0.30, 0.29, 0.291666}, 849},
        {2, {951, 40, 0, 2, 200, 1680}, {0.26, 0.30, 0.29, 0.30, 0.29, 0.291666}, 850},
        {2, {1150, 40, 0, 2, 200, 1680}, {0.29, 0.30, 0.29, 0.30, 0.29, 0.291666}, 851},
        {2, {1250, 40, 0, 2, 200, 1680}, {0.30, 0.30, 0.29, 0.30, 0.29, 0.291666}, 851},
        {2, {1251, 40, 0, 2, 200, 1680}, {0.37, 0.30, 0.29, 0.30, 0.29, 0.291666}, 853},
        {2, {950, 41, 0, 2, 200, 1680}, {0.24, 0.27, 0.29, 0.30, 0.29, 0.291666}, 848},
        {2, {950, 40, 250, 2, 200, 1680}, {0.24, 0.30, 0.30, 0.30, 0.29, 0.291666}, 849},
        {2, {950, 40, 251, 2, 200, 1680}, {0.24, 0.30, 0.29, 0.30, 0.29, 0.291666}, 849},
        {2, {950, 40, 0, 3, 200, 1680}, {0.24, 0.30, 0.29, 0.29, 0.29, 0.291666}, 849},
        {2, {950, 40, 0, 2, 400, 1680}, {0.24, 0.30, 0.29, 0.30, 0.30, 0.291666}, 849},
        {2, {950, 40, 0, 2, 401, 1680}, {0.24, 0.30, 0.29, 0.30, 0.29, 0.291666}, 849},
        {2, {950, 40, 0, 2, 200, 0}, {0.24, 0.30, 0.29, 0.30, 0.29, 0.291666}, 849},
    };
    for (const auto& c : cases) {
        ModelInputs in;
        in.VerdIn = 500;
        in.Ue = 1;
        in.Schicht = c.schicht;
        in.Temp = c.inputs[0];
        in.Geschw = c.inputs[1];
        in.Zsw = c.inputs[2];
        in.Vost = c.inputs[3];
        in.Frequenz = c.inputs[4];
        in.BandageBr = c.inputs[5];
        in.BandageDm = 1200;
        in.Last = 4750;
        SCOPED_TRACE(testing::Message() << "schicht " << c.schicht << " temp " << in.Temp << " geschw "
                                        << in.Geschw << " zsw " << in.Zsw << " vost " << in.Vost
                                        << " frequenz " << in.Frequenz << " BandageBr " << in.BandageBr);
        // The mean is compared bit for bit below. Floating-point addition depends on its order, so
        // the sum runs in the order of the table's columns; another order here or in
        // MeanCoefficient could change the last bit.
        double sum = 0.0;
        for (const double d : c.d)
            sum += d;
        const ModelClasses classes = Classify(in);
        EXPECT_EQ(MeanCoefficient(classes), sum / 6);
        EXPECT_EQ(CompactionAfterPass(in.VerdIn, classes, 1.0), c.verdOut);
    }
}

TEST(ModelFormulaTest, ClassifiersUseInclusiveUpperLimits)
{
    // The ue classes go in steps of four and stop at 5, so 17 and INT32_MAX give the same class.
    // There is no such stop downwards: INT32_MIN gives -2147483648 / 4 + 1 = -536870911. For
    // schicht only 1 gives class 1; 0, 2 and -1 all give 2.
    const struct
    {
        // The classifiers listed share this signature, so one loop can drive them. ClassNijboer
        // takes a double and is checked in a test of its own.
        int (*classify)(int32_t);
        const char* name;
        int32_t value;
        int expected;
    } cases[] = {
        {ClassUe, "ue", 0, 1},
        {ClassUe, "ue", 1, 1},
        {ClassUe, "ue", 4, 1},
        {ClassUe, "ue", 5, 2},
        {ClassUe, "ue", 16, 4},
        {ClassUe, "ue", 17, 5},
        {ClassUe, "ue", INT32_MIN, -536870911},
        {ClassUe, "ue", INT32_MAX, 5},
        {ClassTemp, "temp", 950, 1},
        {ClassTemp, "temp", 951, 2},
        {ClassTemp, "temp", 1050, 2},
        {ClassTemp, "temp", 1150, 3},
        {ClassTemp, "temp", 1250, 4},
        {ClassTemp, "temp", 1251, 5},
        {ClassTemp, "temp", -300, 1},
        {ClassGeschw, "geschw", 40, 1},
        {ClassGeschw, "geschw", 41, 2},
        {ClassFrequenz, "frequenz", 200, 1},
        {ClassFrequenz, "frequenz", 400, 2},
        {ClassFrequenz, "frequenz", 401, 3},
        {ClassVost, "vost", 2, 1},
        {ClassVost, "vost", 3, 2},
        {ClassZsw, "zsw", 0, 1},
        {ClassZsw, "zsw", 250, 2},
        {ClassZsw, "zsw", 251, 3},
        {ClassSchicht, "schicht", 1, 1},
        {ClassSchicht, "schicht", 0, 2},
        {ClassSchicht, "schicht", 2, 2},
        {ClassSchicht, "schicht", -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        EXPECT_EQ(c.classify(c.value), c.expected);
    }
}

TEST(ModelFormulaTest, NijboerLimitLiesJustBelowTheDoubleNearestToPointTwoThree)
{
    EXPECT_EQ(ClassNijboer(0.23), 2);
    // nextafter gives the next double below 0.23, so these two checks pin the limit to the gap
    // between neighbouring doubles.
    EXPECT_EQ(ClassNijboer(std::nextafter(0.23, 0.0)), 1);
    EXPECT_EQ(NijboerValue(23, 100, 100), 0.23); // extended intermediates
    // A zero in either dimension gives the fixed value 0.2 instead of a division by zero. A zero
    // load is no such case and gives a true 0.0.
    EXPECT_EQ(NijboerValue(4750, 0, 1680), 0.2);
    EXPECT_EQ(NijboerValue(4750, 1200, 0), 0.2);
    EXPECT_EQ(NijboerValue(0, 1200, 1680), 0.0);
    EXPECT_EQ(ClassNijboer(0.0), 1);
}

TEST(ModelFormulaTest, FailuresAreNonFiniteIntermediatesOrResultsOutsideInt32)
{
    const ModelClasses classes = Classify(testInputs());
    // The result is an optional, so these checks ask whether there is a value at all, not whether
    // the degree is zero.
    EXPECT_FALSE(CompactionAfterPass(840, classes, 0.0));
    EXPECT_FALSE(CompactionAfterPass(2000000000, classes, 1.0)); // exponential overflows
    EXPECT_FALSE(CompactionAfterPass(840, classes, 1e300));      // result beyond int32
    EXPECT_TRUE(CompactionAfterPass(-2000000000, classes, 1.0));
    // A negative factor still computes; the pass then lowers the degree.
    const auto negative = CompactionAfterPass(840, classes, -1.0);
    // Reading an empty optional is undefined, so the test has to stop here if there is no value.
    ASSERT_TRUE(negative);
    EXPECT_EQ(*negative, 835);
}

TEST(ModelFormulaTest, IndependentOfTheCallersFloatingPointEnvironment)
{
    // Saved first because the next lines change the rounding mode and unmask traps for the whole
    // thread; without the restore, later tests would run under both.
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::fesetround(FE_UPWARD);
    // With these exceptions unmasked, a division by zero or an overflow that reached the caller's
    // environment would end the process with a signal instead of failing an expectation.
    feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    const ModelClasses classes = Classify(testInputs());
    const auto failed =
        CompactionAfterPass(840, classes, 0.0); // would trap without the library's own environment
    const auto overflow = CompactionAfterPass(2000000000, classes, 1.0);
    const auto computed = CompactionAfterPass(840, classes, 1.0);
    // Both modes are read after the calls and before the restore, else they would show the saved
    // environment and not what the library left behind.
    const int round = std::fegetround();
    const int traps = fegetexcept();
    std::fesetenv(&saved);

    // The expectations wait until the usual environment is back, so that the test framework does
    // not run with upward rounding and live traps.
    EXPECT_FALSE(failed);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(computed, 866);
    EXPECT_EQ(round, FE_UPWARD);
    EXPECT_EQ(traps, FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
}

TEST(ModelFormulaTest, LeavesTheCallersFlagsAsTheyWere)
{
    // The usual environment (traps masked, round to nearest): failures raise flags inside the library that
    // must not reach the caller, and flags the caller had raised stay.
    const ModelClasses classes = Classify(testInputs());
    for (const int before : {0, FE_INEXACT, FE_INEXACT | FE_UNDERFLOW}) {
        SCOPED_TRACE(before);
        // Clearing comes after Classify and at the start of each round, so only the three calls
        // below can add to the flags set here.
        std::feclearexcept(FE_ALL_EXCEPT);
        if (before != 0)
            std::feraiseexcept(before);
        EXPECT_FALSE(CompactionAfterPass(840, classes, 0.0));
        EXPECT_FALSE(CompactionAfterPass(2000000000, classes, 1.0));
        EXPECT_EQ(CompactionAfterPass(840, classes, 1.0), 866);
        // Equality covers both directions: no flag raised by the failures may show, and none the
        // caller had may be lost.
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), before);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

#if defined(__GLIBC__) && defined(__x86_64__)
TEST(ModelFormulaTest, LeavesEachUnitsFlagsAsTheyWere)
{
    // The x87 unit and SSE keep their own flags; a flag the caller had in one unit stays there, and one the
    // computation raises in the other is cleared.
    const ModelClasses classes = Classify(testInputs());
    // The bits have the same meaning in both units: 0x20 is inexact, 0x10 underflow, 0x01 invalid
    // operation. The last two cases set flags in both units at once, and the very last sets
    // different ones, so a mix-up of the units would show.
    const struct
    {
        unsigned sse; // MXCSR flag bits
        int x87;
    } cases[] = {{0x20u, 0}, {0x10u | 0x20u, 0}, {0, FE_INEXACT}, {0x20u, FE_INEXACT}, {0x01u, FE_UNDERFLOW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sse);
        std::feclearexcept(FE_ALL_EXCEPT);
        if (c.x87 != 0) {
            // Editing the saved status word puts the flag into the x87 unit alone. The SSE flags
            // in the same environment are cleared, since fesetenv loads both.
            std::fenv_t env;
            std::fegetenv(&env);
            env.__status_word = static_cast<unsigned short>(env.__status_word | c.x87);
            env.__mxcsr &= ~0x3Fu;
            std::fesetenv(&env);
        }
        // This has to follow fesetenv, which would overwrite the MXCSR flags set here.
        _mm_setcsr(_mm_getcsr() | c.sse);
        EXPECT_FALSE(CompactionAfterPass(2000000000, classes, 1.0)); // overflows in SSE
        EXPECT_EQ(CompactionAfterPass(840, classes, 1.0), 866);
        unsigned short status = 0;
        // fnstsw stores the x87 status word, which _mm_getcsr does not cover. The mask 0x3F below
        // keeps its six exception flags.
        __asm__("fnstsw %0" : "=m"(status));
        EXPECT_EQ(_mm_getcsr() & 0x3Fu, c.sse);
        EXPECT_EQ(status & 0x3F, c.x87);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}
#endif

TEST(ModelFormulaTest, MemoGivesWhatTheComputationGives)
{
    // Every combination of classes (so that a class left out of the memo's key shows), degrees across the
    // model's range and beyond it, factors that fail or change, and a second round in the opposite order
    // that meets slots other combinations have taken.
    std::vector<ModelInputs> inputs;
    // One value for each class of each input, which makes 5 * 2 * 3 * 2 * 3 * 2 * 2 = 720
    // combinations.
    for (const int32_t temp : {900, 1000, 1100, 1200, 1300})
        for (const int32_t geschw : {30, 50})
            for (const int32_t zsw : {0, 100, 300})
                for (const int32_t vost : {2, 3})
                    for (const int32_t frequenz : {100, 300, 450})
                        for (const int32_t bandageBr : {1680, 0}) // nijboer class 2, 1
                            for (const int32_t schicht : {1, 2}) {
                                ModelInputs in = testInputs();
                                in.Temp = temp;
                                in.Geschw = geschw;
                                in.Zsw = zsw;
                                in.Vost = vost;
                                in.Frequenz = frequenz;
                                in.BandageBr = bandageBr;
                                in.Schicht = schicht;
                                inputs.push_back(in);
                            }
    // With the steps of 37 from 0 to 999 this makes 33 degrees. The two at two thousand million
    // reach the exponential's extremes, where the positive one fails and the negative one still
    // computes.
    std::vector<int32_t> degrees = {-2000000000, -5, 1031, 5000, 2000000000};
    for (int32_t d = 0; d <= 1030; d += 37)
        degrees.push_back(d);
    auto memo = std::make_unique<CompactionMemo>();
    int computed = 0;
    // The same memo serves all factors, so a result stored under one must not be handed out under
    // the next. NaN does not equal even itself, so a plain comparison of factors could not
    // recognise it again.
    for (const double factor : {1.0, 0.0, std::nan(""), 1.25}) {
        for (int round = 0; round < 2; ++round) {
            for (const ModelInputs& in : inputs) {
                const ModelClasses expected = Classify(in);
                const ModelClasses classes = memo->classify(in);
                ASSERT_EQ(classes.Nijboer, expected.Nijboer);
                ASSERT_EQ(classes.Nijboercl, expected.Nijboercl);
                for (const int32_t d : degrees) {
                    SCOPED_TRACE(testing::Message() << "factor " << factor << " degree " << d << " temp "
                                                    << in.Temp << " schicht " << in.Schicht);
                    const auto want = CompactionAfterPass(d, expected, factor);
                    int32_t out = -1;
                    // The memo reports success by its return value and the degree through `out`,
                    // so `out` is compared only when the direct computation has a value. The
                    // assertions end the test at the first mismatch instead of reporting
                    // thousands.
                    ASSERT_EQ(memo->compactionAfterPass(d, classes, factor, out), want.has_value());
                    if (want) {
                        ASSERT_EQ(out, *want);
                        ++computed;
                    }
                }
            }
            // Reversing after each round makes the second one run backwards and brings the
            // original order back for the next factor.
            std::reverse(inputs.begin(), inputs.end());
        }
    }
    // Two of the factors give no values, and a run in which all of them failed would compare no
    // degree at all; the count rules that out.
    EXPECT_GT(computed, 0);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(ModelFormulaTest, MemosNijboerValueFollowsTheExtendedPrecisionsMode)
{
    // These inputs give another last bit when the x87 unit rounds to double precision.
    ModelInputs in = testInputs();
    in.Last = 4000;
    in.BandageDm = 1190;
    in.BandageBr = 1680;
    CompactionMemo memo;
    // This first call gives the memo the chance to keep the value, so the later call with the same
    // inputs shows whether it is reused under another precision.
    const double extended = memo.classify(in).Nijboer;
    EXPECT_EQ(extended, Classify(in).Nijboer);

    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    // Bits 8 and 9 of the x87 control word select the precision; 0x200 there means the 53 bits of
    // a double. The other bits keep their value.
    const unsigned short doublePrecision = static_cast<unsigned short>((cw & ~0x300u) | 0x200u);
    __asm__ volatile("fldcw %0" : : "m"(doublePrecision) : "memory");
    // Both values are taken while the reduced precision is in force; the control word is restored
    // before they are compared.
    const double fromMemo = memo.classify(in).Nijboer;
    const double computed = Classify(in).Nijboer;
    __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");

    // Proves that the inputs really tell the two modes apart. If the values were equal, the next
    // check would pass even with a stale value from the memo.
    EXPECT_NE(computed, extended);
    EXPECT_EQ(fromMemo, computed);
    // Back in the old mode, the memo must not hold on to the value it gave under double precision
    // either.
    EXPECT_EQ(memo.classify(in).Nijboer, extended);
}
#endif

TEST(ModelFormulaTest, RoundsHalvesToTheEvenNeighbour)
{
    // Halves go to the even side, so 1.5 and 2.5 both give 2. The sign of a zero is not checked,
    // as -0.0 equals 0.0. The last two values round to 866 and 915, the degrees expected in the
    // worked examples.
    const struct
    {
        double value;
        double expected;
    } cases[] = {{0.5, 0.0},   {1.5, 2.0},       {2.5, 2.0},      {-0.5, 0.0},
                 {-1.5, -2.0}, {866.414, 866.0}, {914.912, 915.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfEven(c.value), c.expected);
    }
}
