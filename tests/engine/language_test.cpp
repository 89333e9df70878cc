// The language, program by program: small programs with the exact text they
// print, and programs that must fail with a given error number and a text
// that names the problem and its place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_test_support.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;

// One program with the whole text it must print. The comparison is exact, so padding and line ends
// count: under the default format 1.5 fills 16 columns, six blanks and then 1.50000000.
struct Printed {
  // Shown only when a check fails; it has no part in the result.
  const char *label;
  const char *program;
  // Elements of a row are parted by one blank and rows end with a newline, on top of the format's
  // own width. With format 4,1 the row {1 . 3} gives " 1.0", "   ." and " 3.0" joined by blanks.
  const char *output;
};

// Adds nothing to the base fixture and gives these tests their suite name. GoogleTest builds a
// fresh fixture for each TEST_F, but the programs run in a loop inside one test share that fixture
// and its workspace, so globals and procedures left by one can be seen by the next.
class Language : public ProgramTest {};

// Runs the table from top to bottom in one workspace. A program that relies on a name being new,
// such as the call of later before its definition, needs that name unused by the programs above
// it, or it would no longer test what its label says.
TEST_F(Language, ProgramsPrintWhatTheyCompute) {
  // The first program sets no format, so it stands before those that do. Several outputs pin down
  // choices that are easy to get wrong: -2^2 is -4 because the power binds tighter than the sign,
  // 2^3^2 is 64 because powers group from the left, and (1~2) /= (1~3) is 0 because the first pair
  // is equal. A for loop that never runs leaves its variable alone, so i stays 9, while the loop
  // from 0 to 1 by 0.1 leaves j at 1.
  const std::vector<Printed> cases = {
      {"default format is %16.8f", "1.5; -0.25;", "      1.50000000\n     -0.25000000\n"},
      {"precedence and associativity",
       "format 1,0; 1+2*3; (1+2)*3; -2^2; 2^-1*4; 2^3^2; 10-4-3; 12/3/2;",
       "7\n9\n-4\n2\n64\n3\n2\n"},
      {"concatenation binds looser than arithmetic", "format 1,0; 1~2|3~4; (1|2)~(3|4); 1+1~2;",
       "1 2\n3 4\n1 3\n2 4\n2 2\n"},
      {"relations hold for every element pair",
       "format 1,0; (1~2) == (1~2); (1~2) /= (1~3); (1~2) /= (3~4); (1~2) .== (1~3); "
       "(1~5) .> 2; 2 > 1 and 1 > 2; not 0 or 0; 3 >= 3; \"ab\" == \"ab\"; \"ab\" < \"b\";",
       "1\n0\n1\n1 0\n0 1\n0\n1\n1\n1\n1\n"},
      {"element-wise and matrix products",
       "format 1,0; (1~2) .* (3~4); (6~8) ./ 2; (1~2) * 3; 7 % 3; -7 % 3; (1~2)*(3|4); (2~3)';",
       "3 8\n3 4\n3 6\n1\n-1\n11\n2\n3\n"},
      {"a row or a column expands against a matrix, a row with a column makes a table",
       "format 1,0; x = {1 2, 3 4}; x - (1~2); x - (1|2); (1~2) + (10|20); x ./ (1~2); "
       "x .> (1|3); (1~2) .* {3 4, 5 6};",
       "0 0\n2 2\n0 1\n1 2\n11 12\n21 22\n1 1\n3 2\n0 1\n0 1\n3 8\n5 12\n"},
      {"missing values print as a dot",
       "format 4,1; x = {1 . 3}; x; ismiss(x); missrv(x, 9); miss(1~2, 2); ismiss(1~2);",
       " 1.0    .  3.0\n 1.0\n 1.0  9.0  3.0\n 1.0    .\n 0.0\n"},
      {"brace literals: signs, rows, exponents", "format 1,0; {1 -2 +3, .5e1 0 10};",
       "1 -2 3\n5 0 10\n"},
      {"strings and escapes",
       "s = \"ab\" $+ \"cd\"; s; format 1,0; strlen(s); upper(s); lower(\"XyZ\"); "
       "print \"a\\tb\\\\c\\\"d\";",
       "abcd\n4\nABCD\nxyz\na\tb\\c\"d\n"},
      {"string arrays",
       "sa = {\"a\" \"bb\", \"c\" \"d\"}; sa; sa'; sa $~ (\"x\" $| \"y\"); sa $| (\"p\" $~ \"q\"); "
       "sa $+ \"!\"; format 1,0; sa .== \"a\"; strlen(sa); rows(sa) ~ cols(sa);",
       "a bb\nc d\na c\nbb d\na bb x\nc d y\na bb\nc d\np q\na! bb!\nc! d!\n1 0\n0 0\n1 2\n1 1\n2 "
       "2\n"},
      {"print items run together; ;; keeps the line open",
       "format 1,0; print \"a\" 1+1 \"b\";; print (1 - 2) -3;", "a2b-1-3\n"},
      {"the clipboard paste statement",
       "_zzc = 2; _zz =  {1 2\t3 4}; x = reshape(_zz,_zzc,cols(_zz)/_zzc); _zz = 0; format 1,0; x; "
       "_zz;",
       "1 2\n3 4\n0\n"},
      {"if, elseif, else",
       "format 1,0; for i (1, 4, 1); if i == 1; print \"one\";; elseif i == 2; print \"two\";; "
       "else; print i;; endif; endfor; print;",
       "onetwo34\n"},
      {"do while and do until with break and continue",
       "format 1,0; k = 0; s = 0; do while 1; k = k + 1; if k > 5; break; endif; "
       "if k % 2; continue; endif; s = s + k; endo; s; do until k == 0; k = k - 1; endo; k;",
       "6\n0\n"},
      {"for counts down, never runs, steps by fractions",
       "format 1,0; for i (5, 1, -2); print i;; endfor; print; i = 9; for i (1, 0, 1); endfor; i; "
       "for j (0, 1, 0.1); endfor; j;",
       "531\n9\n1\n"},
      {"procedures with several, one and no results",
       "proc (2) = sd(a, b); local s; s = a + b; retp(s, a - b); endp; {p, q} = sd(5, 3); "
       "format 1,0; print p \" \" q; proc (0) = show(x); print x; endp; show(7); "
       "proc twice(x); retp(2*x); endp; twice(twice(3));",
       "8 2\n7\n12\n"},
      {"a procedure reaches globals; its locals hide them",
       "g = 5; u = 1; proc addg(x); local u; u = 100; g = g + x; retp(g); endp; format 1,0; "
       "addg(1); g; u;",
       "6\n6\n1\n"},
      {"recursion",
       "proc fact(n); if n <= 1; retp(1); endif; retp(n*fact(n-1)); endp; format 1,0; fact(10);",
       "3628800\n"},
      {"a procedure may be called before its definition",
       "format 1,0; later(2); proc later(x); retp(x + 1); endp;", "3\n"},
      {"indexing with numbers, ranges and dots",
       "format 1,0; x = reshape(seqa(1,1,12), 3, 4); x[2,3]; x[.,2]'; x[1:2,3:4]; x[3:2,1]'; x[5]; "
       "v = seqa(1,1,4)'; v[2:3]; x[2, 1~4];",
       "7\n2 6 10\n3 4\n7 8\n9 5\n5\n2 3\n5 8\n"},
      {"indexed assignment copies a shared matrix",
       "format 1,0; x = zeros(2,3); x[1,.] = 1~2~3; x[2,2] = 9; x; y = x; y[1] = 7; x[1,1]; "
       "y[1,1];",
       "1 2 3\n0 9 0\n1\n7\n"},
      {"indexed assignment in a loop and on a string array",
       "format 1,0; v = zeros(1, 5); for i (1, 5, 1); v[i] = i*i; endfor; v; "
       "s = {\"a\" \"b\"}; s[2] = \"z\"; s;",
       "1 4 9 16 25\na z\n"},
      {"clear sets to zero", "x = 5; y = \"t\"; clear x, y; format 1,0; x; y;", "0\n0\n"},
      {"shape and sequence functions",
       "format 1,0; rows(ones(2,3)) ~ cols(ones(2,3)) ~ rows(\"abc\"); eye(2); seqa(2,3,3)'; "
       "vec(1~2|3~4)'; diag(1~2|3~4)'; reshape(1~2~3, 2, 2); rows(zeros(0,0));",
       "2 3 1\n1 0\n0 1\n2 5 8\n1 3 2 4\n1 4\n1 2\n3 1\n0\n"},
      {"column functions",
       "format 1,0; sumc(1~2|3~4)'; prodc(1~2|3~4)'; meanc(1~2|3~4)'; maxc(1~5|3~4)'; "
       "minc(1~5|3~4)'; cumsumc(1~2|3~4); sortc(3~1|1~2|2~0, 1); sortc(3~1|1~2|2~0, 2);",
       "4 6\n3 8\n2 3\n3 5\n1 4\n1 2\n4 6\n1 2\n2 0\n3 1\n2 0\n3 1\n1 2\n"},
      {"element-wise functions",
       "format 6,3; sqrt(16) ~ exp(0) ~ ln(exp(2)) ~ log(1000) ~ abs(-2.5); "
       "round(2.5) ~ round(-2.5) ~ floor(-1.5) ~ ceil(1.2) ~ trunc(-1.7); stdc(seqa(1,1,4));",
       " 4.000  1.000  2.000  3.000  2.500\n 3.000 -3.000 -2.000  2.000 -1.000\n 1.291\n"},
      {"ftos and stof",
       "ftos(3.14159, \"%*.*f\", 8, 3); ftos(2.5, \"x=%5.1f%%\", 0, 0); format 1,1; "
       "stof(\"  12.5abc\"); stof(\"abc\"); stof(\"-3e2\");",
       "   3.142\nx=  2.5%\n12.5\n.\n-300.0\n"},
      {"comments of three kinds",
       "/* a\nblock */ x = 1; @ at\nsign @ y = 2; // to the end\nformat 1,0; x+y;", "3\n"},
      {"keywords and names ignore case",
       "FORMAT 1,0; Xy = 2; PRINT xY; If XY == 2; \"yes\"; EndIf;", "2\nyes\n"},
      {"end stops the program normally", "print \"a\"; end; print \"b\";", "a\n"},
      {"stop inside a procedure stops everything",
       "proc (0) = quit(); stop; endp; print \"a\"; quit(); print \"b\";", "a\n"},
      {"empty statements and empty text", " ; ;; ", ""},
      {"least squares by /", "format 1,0; b = (3|5|7|9) / (ones(4,1)~seqa(1,1,4)); round(b');",
       "1 2\n"},
      {"a transpose right before a name, a number or ( multiplies",
       "format 1,0; x = 1|2; x'x; x'2; x'(x + 1); 1 + x'x * 2; x[2]'x[1]; x'x*x'; x'x .== 5;",
       "5\n2 4\n8\n11\n2\n5 10\n1\n"},
      {"in print the product is one item, a blank still separates",
       "format 1,0; e = 1|2; print e'e; print e'e \"|\" e' e;", "5\n5|1 21\n2\n"},
  };
  for (const Printed &c : cases) {
    // The trace lasts for one pass of the loop, so a failure carries the label of its own case
    // only.
    SCOPED_TRACE(c.label);
    // EXPECT rather than ASSERT lets the remaining programs run after a mismatch. The source is
    // added to the message because the label alone doesn't show what ran.
    EXPECT_EQ(Output(c.program), c.output) << c.program;
  }
}

// One program that must fail, with the error number, a telling piece of the message and the stage
// at which it fails.
struct Failing {
  const char *program;
  int error;
  const char *text;  // a part of GAUSS_ErrorText
  // The same error number can arise at either stage: rows(1, 2) has a wrong argument count for a
  // built-in and is refused while compiling, but f(1, 2) on a user's procedure fails only when the
  // call runs.
  bool compiles;     // a runtime error rather than a compile error
};

TEST_F(Language, ErrorsNameTheProblemAndThePlace) {
  using namespace mtengrt;
  // Order matters here, as the programs share a workspace. The call of f that expects an undefined
  // function must come before the entries that define f, and no earlier entry may assign z or
  // nothing. The line "z = 1 +;" does no harm, since it fails to compile and never runs. The
  // matrices are chosen by hand: 1~2|2~4 has determinant 1*4 - 2*2 = 0, and 1~2|2~1 is symmetric
  // with determinant -3, so it can't be positive definite.
  const std::vector<Failing> cases = {
      {"x = 1;\ny = x + z;", kUndefinedVariable, "Undefined symbol: z (line 2)", true},
      {"\n\nz = 1 +;", kSyntaxError, "(line 3)", false},
      {"x = (1~2) + (1~2~3);", kNonconformable, "1x2 + 1x3", true},
      {"x = (1~2) * (1~2);", kNonconformable, "1x2 * 1x2", true},
      {"x = {1 2 3, 4 5 6} + (1~2);", kNonconformable, "2x3 + 1x2", true},
      {"x = {1 2, 3 4, 5 6} - (1|2);", kNonconformable, "3x2 - 2x1", true},
      {"x = inv(1~2|2~4);", kSingularMatrix, "Matrix singular", true},
      {"x = (1~2|3~4) / (1~2|2~4);", kSingularMatrix, "singular", true},
      {"x = (1|2|3) / (1~2|2~4|3~6);", kSingularMatrix, "dependent", true},
      {"x = invpd(1~2|2~1);", kNotPositiveDefinite, "invpd", true},
      {"x = chol(zeros(2,2) - eye(2));", kNotPositiveDefinite, "chol", true},
      {"x = solpd(1|1, 1~2|2~1);", kNotPositiveDefinite, "solpd", true},
      {"x = 5 % 0;", kDivisionByZero, "Remainder by zero", true},
      {"for i (1, 2, 0); endfor;", kZeroStep, "Loop step is zero (line 1)", true},
      {"x = f(1);", kUndefinedFunction, "f", true},
      {"proc f(a); retp(a); endp; x = f(1, 2);", kArgumentCount, "f takes 1, given 2", true},
      {"proc (2) = f(a); retp(a, a); endp; x = f(1);", kResultCount, "f gives 2 results", true},
      {"proc f(a); retp(a, a); endp; x = f(1);", kResultCount, "declared 1", true},
      {"proc f(a); retp(a + nothing); endp; x = f(1);", kUndefinedVariable, "proc f)", true},
      // An unset local as the one result, and as a call's argument.
      {"proc f(a); local b; retp(b); endp; x = f(1);", kUndefinedVariable, "Undefined symbol: b",
       true},
      {"proc g(a); retp(a); endp; proc f(a); local b; retp(g(b)); endp; x = f(1);",
       kUndefinedVariable, "Undefined symbol: b", true},
      {"x = ones(2,2); y = x[3,1];", kIndexOutOfRange, "row 3 of 2", true},
      {"x = ones(2,2); x[1, 5] = 1;", kIndexOutOfRange, "5 of 2", true},
      {"x = \"a\" + 1;", kTypeMismatch, "needs a matrix", true},
      {"x = zeros(\"a\", 1);", kTypeMismatch, "zeros", true},
      {"x = zeros(-1, 1);", kBadArgument, "zeros", true},
      {"x = sortc({1 2}, 3);", kBadArgument, "sortc column needs a whole number from 1 to 2", true},
      {"format 2000, 1;", kBadArgument, "format width needs a whole number from 0 to 1024", true},
      {"x = reshape(zeros(0,0), 2, 2);", kBadArgument, "reshape", true},
      {"x = ftos(1, \"%s\", 0, 0);", kBadArgument, "ftos", true},
      {"x = ftos(1, \"%f %f\", 0, 0);", kBadArgument, "ftos", true},
      {"break;", kMisplacedStatement, "break outside a loop", false},
      {"retp(1);", kMisplacedStatement, "retp outside a procedure", false},
      {"if 1; proc f(x); retp(x); endp; endif;", kMisplacedStatement, "top level", false},
      {"local a;", kMisplacedStatement, "local", false},
      {"if 1; x = 1;", kSyntaxError, "endif", false},
      {"endif;", kSyntaxError, "without its opening", false},
      {"s = \"abc;", kSyntaxError, "Unterminated string", false},
      {"x = 1; /* never closed", kSyntaxError, "Unterminated comment", false},
      {"x = {1 2, 3};", kSyntaxError, "Rows of different lengths", false},
      {"x = {1 \"a\"};", kSyntaxError, "mixed", false},
      {"x = 2y;", kSyntaxError, "Malformed number", false},
      {"x = rows(1, 2);", kArgumentCount, "rows", false},
      {"key = 1;", kSyntaxError, "built-in", false},
      {"x = 1 # 2;", kSyntaxError, "Unexpected character '#'", false},
      {"dllcall nosuch(x);", kForeignFunctionNotFound, "nosuch", true},
      {"dlibrary no_such_library_xyz;", kLibraryNotFound, "no_such_library_xyz", true},
      {"output on;", kOutputFileNotNamed, "No output file named", true},
      {"run no_such_file.gss;", kFileError, "no_such_file.gss", true},
      {"proc f(n); retp(f(n+1)); endp; x = f(1);", kNestingTooDeep, "nested too deeply", true},
  };
  for (const Failing &c : cases) {
    SCOPED_TRACE(c.program);
    const RunResult r = Run(c.program);
    // Checked apart from the number, so the right error raised at the wrong stage still fails the
    // test.
    EXPECT_EQ(r.compiled, c.compiles);
    EXPECT_EQ(r.error, c.error);
    EXPECT_THAT(r.errorText, HasSubstr(c.text));
    // The comparison is strict because the string's size leaves out the terminating null, which
    // needs a place in the buffer too. The cast avoids comparing signed with unsigned.
    EXPECT_LT(r.errorText.size(), static_cast<std::size_t>(GAUSS_ERROR_TEXT_SIZE));
  }
}

// Reaches great depth in four ways: balanced brackets, a run of signs, a long sum and open blocks.
// Each must end in the nesting error instead of exhausting the stack.
TEST_F(Language, NestingBeyondTheLimitIsAnErrorNotACrash) {
  // The temporary strings live until the loop ends, so binding them by reference is sound. The
  // brackets balance, which leaves depth as the only thing wrong with the first text.
  for (const std::string &text : {std::string(100000, '(') + "1" + std::string(100000, ')') + ";",
                                  "x = " + std::string(100000, '-') + "1;",
                                  [] {
                                    std::string s = "x = 1";
                                    // No bracket appears, yet a sum that groups from the left,
                                    // ((1+1)+1)+1 and so on, is one level deeper with each term.
                                    for (int i = 0; i < 5000; ++i) s += "+1";
                                    return s + ";";
                                  }(),
                                  [] {
                                    std::string s;
                                    // The blocks are never closed. A short program like that gives
                                    // a syntax error about endif, so the nesting error expected
                                    // here has to be raised before the end of the text is reached.
                                    for (int i = 0; i < 3000; ++i) s += "if 1; ";
                                    return s;
                                  }()}) {
    const RunResult r = Run(text);
    // The first text is 200002 characters long, so the message quotes only its first 40.
    EXPECT_EQ(r.error, mtengrt::kNestingTooDeep) << text.substr(0, 40);
  }
}

// Uses three separate runs on one workspace: the first fails midway, and the others read what it
// left behind.
TEST_F(Language, AFailedProgramLeavesTheWorkspaceUsable) {
  // The assignment to x runs first; evaluating the argument nothing then stops the program before
  // f can give y a value.
  EXPECT_EQ(Run("x = 1; proc f(a); retp(a*2); endp; y = f(nothing);").error,
            mtengrt::kUndefinedVariable);
  // What ran before the error stays; the procedure was defined.
  EXPECT_EQ(Scalar("x"), 1);
  // Calls the procedure defined by the failed program with the x it stored: 1*2 prints as 2. It
  // also shows that a new program runs normally after an error.
  EXPECT_EQ(Output("format 1,0; f(x);"), "2\n");
}

TEST_F(Language, ErrorTextsStayInsideTheirBuffer) {
  // A name of 300 characters goes into the message, which makes the text's length depend on the
  // program's input.
  const std::string name(300, 'q');
  const RunResult r = Run("x = " + name + ";");
  // The long name must still be read as an ordinary symbol and fail as undefined, not as a syntax
  // error.
  EXPECT_EQ(r.error, mtengrt::kUndefinedVariable);
  // Only the first three letters of the name are required, so the message may cut the name short
  // but must keep its beginning.
  EXPECT_THAT(r.errorText, HasSubstr("Undefined symbol: qqq"));
  EXPECT_LT(r.errorText.size(), static_cast<std::size_t>(GAUSS_ERROR_TEXT_SIZE));
}

}  // namespace
}  // namespace enginetest
