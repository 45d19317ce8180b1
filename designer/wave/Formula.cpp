// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/wave/Formula.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tabulor {

namespace {} // namespace

// Turns the text of a formula in x into a table of 256 values. tokenize splits the text, Parser
// checks the grammar and writes a postfix program of numbers, x and operations, and Formula::at
// runs that program on a small stack of values. formulaSamples evaluates it once per column, and
// formulaTable chains these steps and scales the result. The first error ends the work and travels
// back as text that gives a character position. The table of operations serves both sides: the
// parser looks rows up in it, and the evaluator calls them through the pointers kept in the
// program.
struct FormulaOperation {
    const char* name;
    int arity;
    // The values in the order written: v[0] is the first argument, or the left operand.
    double (*evaluate)(const double* v);
    bool function; // called by name with its arguments in parentheses; else an operator
    bool zeroDivisorFails = false; // refused with "division by zero" when the last value is 0
};

namespace {

// Names must be in lower case, because atom() lowers what was typed before looking it up. The two
// "-" rows differ only in arity, which is how operatorFor tells subtraction from negation. In
// clamp the upper bound is applied last and wins if the bounds are crossed: clamp(5, 8, 2) gives
// 2.
constexpr FormulaOperation kOperations[] = {
    {"+", 2, [](const double* v) { return v[0] + v[1]; }, false},
    {"-", 2, [](const double* v) { return v[0] - v[1]; }, false},
    {"*", 2, [](const double* v) { return v[0] * v[1]; }, false},
    {"/", 2, [](const double* v) { return v[0] / v[1]; }, false, true},
    {"^", 2, [](const double* v) { return std::pow(v[0], v[1]); }, false},
    {"-", 1, [](const double* v) { return -v[0]; }, false},
    {"sin", 1, [](const double* v) { return std::sin(v[0]); }, true},
    {"cos", 1, [](const double* v) { return std::cos(v[0]); }, true},
    {"tan", 1, [](const double* v) { return std::tan(v[0]); }, true},
    {"abs", 1, [](const double* v) { return std::abs(v[0]); }, true},
    {"sqrt", 1, [](const double* v) { return std::sqrt(v[0]); }, true},
    {"exp", 1, [](const double* v) { return std::exp(v[0]); }, true},
    {"log", 1, [](const double* v) { return std::log(v[0]); }, true},
    {"floor", 1, [](const double* v) { return std::floor(v[0]); }, true},
    {"ceil", 1, [](const double* v) { return std::ceil(v[0]); }, true},
    {"min", 2, [](const double* v) { return std::min(v[0], v[1]); }, true},
    {"max", 2, [](const double* v) { return std::max(v[0], v[1]); }, true},
    {"clamp", 3, [](const double* v) { return std::min(std::max(v[0], v[1]), v[2]); }, true},
};

// The operator row for a sign and its number of operands.
const FormulaOperation* operatorFor(char sign, int arity) {
    for (const FormulaOperation& o : kOperations)
        if (!o.function && o.arity == arity && o.name[0] == sign)
            return &o;
    return nullptr;
}

const FormulaOperation* functionNamed(const QString& lowerName) {
    for (const FormulaOperation& o : kOperations)
        if (o.function && lowerName == QLatin1String(o.name))
            return &o;
    return nullptr;
}

// End closes every token list, so the parser can look at the current token without testing for the
// end of the list.
enum class Kind { Number, Name, Sign, End };

struct Token {
    Kind kind;
    int column;   // 1-based, in characters
    QString text; // as written
    double value = 0;
    // Stays 0 for every other kind of token, which lets isSign() compare it without looking at the
    // kind.
    char sign = 0; // a sign in its ASCII form
};

QString at(int column, const QString& what) {
    return QStringLiteral("at %1: %2").arg(column).arg(what);
}

bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool isNameStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The formula as tokens; false and the message for a character that belongs to none.
bool tokenize(const std::u32string& s, std::vector<Token>* out, QString* error) {
    size_t i = 0;
    const auto text = [&](size_t from, size_t to) {
        return QString::fromUcs4(s.data() + from, qsizetype(to - from));
    };
    while (i < s.size()) {
        const char32_t c = s[i];
        // Counted in whole code points, as the text is UTF-32 here: a character that takes two
        // UTF-16 units still moves the column by one.
        const int column = int(i) + 1;
        if (QChar::isSpace(c)) {
            ++i;
        } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
            // A point may lead or trail, so ".5" and "5." are both numbers, but a lone "." falls
            // through to the unexpected character message.
            size_t j = i;
            while (j < s.size() && isDigit(s[j]))
                ++j;
            if (j < s.size() && s[j] == '.')
                for (++j; j < s.size() && isDigit(s[j]);)
                    ++j;
            // An exponent only when digits follow: "2e" is the number 2 and then a name.
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                // k looks ahead while j stays at the end of the mantissa; only a digit after the
                // optional sign moves j on. "1e-3" is one token, while "2e+" becomes the number 2,
                // the name "e" and the sign "+".
                size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < s.size() && isDigit(s[k])) {
                    while (k < s.size() && isDigit(s[k]))
                        ++k;
                    j = k;
                }
            }
            Token t{Kind::Number, column, text(i, j)};
            t.value = t.text.toDouble();
            // Catches literals too large for a double, such as 1e999, so that every number in a
            // program is finite.
            if (!std::isfinite(t.value)) {
                *error = at(column, QStringLiteral("number \"%1\" out of range").arg(t.text));
                return false;
            }
            out->push_back(t);
            i = j;
        } else if (isNameStart(c)) {
            size_t j = i;
            while (j < s.size() && (isNameStart(s[j]) || isDigit(s[j])))
                ++j;
            out->push_back({Kind::Name, column, text(i, j)});
            i = j;
        } else {
            char sign = 0;
            switch (c) {
            case '+':
            case '-':
            case '*':
            case '/':
            case '^':
            case '(':
            case ')':
            case ',':
            case '=':
                sign = char(c);
                break;
            case U'−':
                sign = '-';
                break;
            case U'×':
                sign = '*';
                break;
            case U'÷':
                sign = '/';
                break;
            default:
                *error = at(column, QStringLiteral("unexpected character \"%1\"")
                                        .arg(platform::escaped(text(i, i + 1))));
                return false;
            }
            // The text keeps the character as typed for messages, while sign holds its ASCII form
            // for the grammar: "×" is quoted back as "×" but parsed as "*".
            Token t{Kind::Sign, column, text(i, i + 1)};
            t.sign = sign;
            out->push_back(t);
            ++i;
        }
    }
    out->push_back({Kind::End, int(s.size()) + 1, QStringLiteral("end")});
    return true;
}

// A recursive descent parser with one method per level of precedence, from sum() as the loosest to
// atom() as the tightest. Each method emits its operands before its operator, so the program comes
// out in postfix order and needs no parentheses. Position, depth and nesting are never reset, so
// an object serves for one parse.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool parse(Formula* f, QString* error) {
        m_formula = f;
        // Skips an optional "y =" in front. Reading the second token is within bounds because a
        // name is always followed by at least the End token.
        if (peek().kind == Kind::Name && peek().text.compare(u"y", Qt::CaseInsensitive) == 0 &&
            m_tokens[1].sign == '=')
            m_pos = 2;
        if (peek().kind == Kind::End)
            return fail(peek().column, QStringLiteral("empty formula"), error);
        if (!sum())
            return fail(m_errorColumn, m_error, error);
        // sum() stops at the first token it can't use. There is no implied multiplication, so "2x"
        // ends up here with "x" as unexpected.
        if (peek().kind != Kind::End)
            return fail(peek().column, QStringLiteral("unexpected \"%1\"").arg(peek().text), error);
        return true;
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    bool isSign(char s) const { return peek().sign == s; }
    static bool fail(int column, const QString& what, QString* error) {
        *error = at(column, what);
        return false;
    }
    bool failAt(int column, const QString& what) {
        m_errorColumn = column;
        m_error = what;
        return false;
    }
    void put(Formula::Instruction::Kind kind, const FormulaOperation* operation, int column,
             double value = 0) {
        m_formula->program.push_back({kind, operation, column, value});
        // Follows the height the evaluator's stack will have: a value adds one, and an operation
        // removes its operands and adds its result. For "1+2*3" the depth goes 1, 2, 3, 2, 1, so
        // stackDepth becomes 3. Only instructions that push a value may pass a null operation.
        m_depth += 1 - (operation ? operation->arity : 0);
        m_formula->stackDepth = std::max(m_formula->stackDepth, m_depth);
    }
    void apply(const FormulaOperation* operation, int column) {
        put(Formula::Instruction::Kind::Apply, operation, column);
    }
    // Guards the recursion against hostile nesting.
    bool enter() {
        // Every cycle of the grammar, whether through a sign, an exponent, parentheses or an
        // argument, passes through signedValue(), so counting there bounds the whole recursion.
        if (++m_nesting > kFormulaMaxNesting)
            return failAt(peek().column, QStringLiteral("nested too deeply"));
        return true;
    }

    bool sum() {
        if (!product())
            return false;
        while (isSign('+') || isSign('-')) {
            // Copied before the right operand is parsed, since the operator is emitted after it
            // and needs its own column for evaluation errors.
            const Token sign = m_tokens[m_pos++];
            if (!product())
                return false;
            // Emitting inside the loop groups from the left: "7-2-1" becomes 7 2 - 1 - and gives
            // 4.
            apply(operatorFor(sign.sign, 2), sign.column);
        }
        return true;
    }
    bool product() {
        if (!signedValue())
            return false;
        while (isSign('*') || isSign('/')) {
            const Token sign = m_tokens[m_pos++];
            if (!signedValue())
                return false;
            apply(operatorFor(sign.sign, 2), sign.column);
        }
        return true;
    }
    bool signedValue() {
        if (!enter())
            return false;
        bool ok = true;
        if (isSign('-') || isSign('+')) {
            const Token sign = m_tokens[m_pos++];
            // Recursing here allows runs of signs such as "--x". The sign is applied after power()
            // has taken its exponent, so "-2^2" is -4; a plus emits nothing.
            ok = signedValue();
            if (ok && sign.sign == '-')
                apply(operatorFor('-', 1), sign.column);
        } else {
            ok = power();
        }
        --m_nesting;
        return ok;
    }
    bool power() {
        if (!atom())
            return false;
        if (isSign('^')) {
            const Token sign = m_tokens[m_pos++];
            // Going back up to signedValue() lets an exponent carry a sign, as in "2^-1", and
            // groups from the right: "2^3^2" is 2^9, or 512.
            if (!signedValue())
                return false;
            apply(operatorFor('^', 2), sign.column);
        }
        return true;
    }
    bool atom() {
        const Token t = peek();
        if (t.kind == Kind::Number) {
            ++m_pos;
            put(Formula::Instruction::Kind::Number, nullptr, t.column, t.value);
            return true;
        }
        if (isSign('(')) {
            ++m_pos;
            if (!sum())
                return false;
            if (!isSign(')'))
                return failAt(peek().column, QStringLiteral("\")\" expected"));
            ++m_pos;
            return true;
        }
        if (t.kind != Kind::Name)
            return failAt(
                t.column,
                t.kind == Kind::End
                    ? QStringLiteral("number, name or \"(\" expected")
                    : QStringLiteral("number, name or \"(\" expected, not \"%1\"").arg(t.text));
        // The name is consumed before it is known to be valid, so the errors about the name itself
        // use t, while those about a missing parenthesis point at the token found in its place.
        ++m_pos;
        const QString name = t.text.toLower();
        if (name == u"x") {
            put(Formula::Instruction::Kind::X, nullptr, t.column);
            return true;
        }
        if (name == u"pi") {
            put(Formula::Instruction::Kind::Number, nullptr, t.column, std::numbers::pi);
            return true;
        }
        const FormulaOperation* f = functionNamed(name);
        if (!f)
            return failAt(t.column, QStringLiteral("unknown name \"%1\"").arg(t.text));
        if (!isSign('('))
            return failAt(peek().column, QStringLiteral("\"(\" expected after \"%1\"").arg(t.text));
        ++m_pos;
        int count = 0;
        // An empty list is let through with a count of 0, so "sin()" is reported as a wrong number
        // of arguments instead of a missing number.
        if (!isSign(')')) {
            while (true) {
                if (!sum())
                    return false;
                ++count;
                if (!isSign(','))
                    break;
                ++m_pos;
            }
            if (!isSign(')'))
                return failAt(peek().column, QStringLiteral("\")\" expected"));
        }
        ++m_pos;
        // This check also protects the evaluator, which pops as many values as the row's arity
        // without asking how many there are. The function is emitted after its arguments, so they
        // lie on the stack in the order written.
        if (count != f->arity)
            return failAt(t.column, QStringLiteral("\"%1\" takes %2 argument%3, not %4")
                                        .arg(QLatin1String(f->name))
                                        .arg(f->arity)
                                        .arg(QLatin1String(f->arity == 1 ? "" : "s"))
                                        .arg(count));
        apply(f, t.column);
        return true;
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Formula* m_formula = nullptr;
    int m_depth = 0;
    int m_nesting = 0;
    // Set by failAt() where a rule breaks; the false result then passes straight up to parse(),
    // which turns the pair into the message.
    int m_errorColumn = 0;
    QString m_error;
};

} // namespace

std::optional<double> Formula::at(double x, QString* failure) const {
    // The depth is known from parsing; 64 covers any formula of ordinary size without the heap.
    double small[64];
    std::vector<double> large;
    double* stack = small;
    if (stackDepth > 64) {
        large.resize(size_t(stackDepth));
        stack = large.data();
    }
    int top = 0; // number of values on the stack
    for (const Instruction& in : program) {
        if (in.kind != Instruction::Kind::Apply) {
            stack[top++] = in.kind == Instruction::Kind::X ? x : in.value;
            continue;
        }
        const FormulaOperation& o = *in.operation;
        // Lowering top first makes v point at the first operand: with 7 and 2 on the stack, "-"
        // sees v[0] = 7 and v[1] = 2, and the result takes the place of the 7.
        top -= o.arity;
        const double* v = stack + top;
        // Tested before the call so that the message names the cause; negative zero counts as zero
        // too.
        if (o.zeroDivisorFails && v[o.arity - 1] == 0) {
            // The helper is called as tabulor::at because inside this method the plain name finds
            // Formula::at.
            if (failure)
                *failure = tabulor::at(in.column, QStringLiteral("division by zero"));
            return std::nullopt;
        }
        const double result = o.evaluate(v);
        // Checked after every operation, not just at the end, because a later one could hide the
        // failure: max(0, log(0)) would otherwise turn minus infinity into 0.
        if (!std::isfinite(result)) {
            if (failure)
                *failure = tabulor::at(
                    in.column,
                    QStringLiteral("\"%1\" gives no finite value").arg(QLatin1String(o.name)));
            return std::nullopt;
        }
        stack[top++] = result;
    }
    // A program from a successful parse leaves exactly one value, at the bottom of the stack.
    return stack[0];
}

FormulaParse parseFormula(QStringView text) {
    FormulaParse r;
    // Two UTF-16 units at most per character: a longer text is refused before it is copied.
    const std::u32string s = text.size() > 2 * qsizetype(kFormulaMaxLength)
                                 ? std::u32string(size_t(kFormulaMaxLength) + 1, U' ')
                                 : text.toString().toStdU32String();
    // The filler of spaces made for an overlong text is one character above the limit, so it gets
    // the same message here.
    if (s.size() > size_t(kFormulaMaxLength)) {
        r.error = QStringLiteral("formula longer than %1 characters").arg(kFormulaMaxLength);
        return r;
    }
    std::vector<Token> tokens;
    if (!tokenize(s, &tokens, &r.error))
        return r;
    // Filled locally and moved out only on success, so a failed parse leaves r.formula empty
    // instead of holding half a program.
    Formula f;
    if (Parser(std::move(tokens)).parse(&f, &r.error))
        r.formula = std::move(f);
    return r;
}

FormulaValues formulaSamples(const Formula& formula) {
    FormulaValues r;
    for (int c = 0; c < 256; ++c) {
        // x runs from 0 to 255/256 and never reaches 1, so a formula with period 1 joins up when
        // the table repeats. Column 64 gives exactly 0.25.
        const double x = c / 256.0;
        QString failure;
        const std::optional<double> v = formula.at(x, &failure);
        if (!v) {
            // The message holds two kinds of position: for "1/x" it reads "at 2: division by zero
            // at column 0 (x = 0)", where 2 is the character and 0 the table column.
            r.error = QStringLiteral("%1 at column %2 (x = %3)")
                          .arg(failure)
                          .arg(c)
                          .arg(QString::number(x, 'g', 10));
            return r;
        }
        r.samples[size_t(c)] = *v;
    }
    return r;
}

FormulaTable formulaTable(QStringView text, FormulaScale scale) {
    FormulaTable r;
    const FormulaParse parsed = parseFormula(text);
    if (!parsed.formula) {
        r.error = parsed.error;
        return r;
    }
    const FormulaValues values = formulaSamples(*parsed.formula);
    // Must come before the samples are used, since a failure leaves the columns from the failing
    // one onwards without results.
    if (!values.error.isEmpty()) {
        r.error = values.error;
        return r;
    }
    r.table = scale == FormulaScale::Normalised ? normalisedTable(values.samples)
                                                : clampedTable(values.samples);
    return r;
}

} // namespace tabulor
