/*
 * Finds the translation keys in C++ text with character scans and regular expressions, without a
 * real parser. Each source is stored with its comments blanked; scan() then lists the calls and
 * definitions of every source, gathers string constants and grows a map of functions that take
 * keys until it stops changing. Only then does it read keys from the call arguments, and two regex
 * passes add text records and key maps. Every step works on byte offsets into the stored text,
 * because the reported line is counted from such an offset, so no step may shift them.
 */
#include "Quorvex_Skyloom_2_0/Localization/TranslationKeyScanner.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace skyloom::test {

namespace {

constexpr const char* kScannedLabelsTable = "LocalizableLabels";
constexpr const char* kScannedMessagesTable = "LocalizableMessages";
constexpr const char* kScannedErrorsTable = "LocalizableErrorMessages";

// The cast is needed because std::isalnum has undefined behaviour for negative values, which a
// plain char can hold for bytes of non-ASCII text.
bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isKeyText(const std::string& text) {
    // The empty check comes first because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), isWordCharacter);
}

std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // The backward search cannot fail here, since a non-blank character is known to exist. For "
    // a b " the first is at 2 and the last at 4, so 3 characters, "a b", are taken.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The end (one past) of the string or character literal that starts at `at`.
std::size_t literalEnd(const std::string& code, std::size_t at) {
    const char quote = code[at];
    std::size_t i = at + 1;
    // A line break also ends the literal, so an unpaired quote cannot swallow the rest of the
    // source.
    while (i < code.size() && code[i] != quote && code[i] != '\n') {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // literal. This can carry i past the end of the text, which the std::min below caps.
        i += code[i] == '\\' ? 2 : 1;
    }
    return std::min(i + 1, code.size());
}

// A quote that opens a literal: not a digit separator (999'500).
bool opensLiteral(const std::string& code, std::size_t at) {
    if (code[at] == '"') {
        return true;
    }
    // Hexadecimal digits on both sides make the quote a separator, so 0xAB'CD is passed over as
    // well. The bounds are tested before each neighbour is read.
    return code[at] == '\'' && !(at > 0 && std::isxdigit(static_cast<unsigned char>(code[at - 1])) != 0 &&
                                 at + 1 < code.size() && std::isxdigit(static_cast<unsigned char>(code[at + 1])) != 0);
}

// Comments become blanks; literals and line breaks stay, so offsets keep their lines.
std::string withoutComments(const std::string& text) {
    std::string code = text;
    std::size_t i = 0;
    while (i < code.size()) {
        // Raw strings are tested before ordinary literals, because a quote or backslash inside
        // them has no special meaning. The character before R must not belong to a word, or an
        // identifier ending in R would be taken for the prefix.
        if (code.compare(i, 2, "R\"") == 0 && (i == 0 || !isWordCharacter(code[i - 1]))) {
            const auto open = code.find('(', i);
            // The closing sequence is built from the delimiter between the quote and the bracket:
            // a raw string that opens with R"x( ends only at )x".
            const auto delimiter = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const auto close = code.find(delimiter, open);
            i = close == std::string::npos ? code.size() : close + delimiter.size();
        } else if (opensLiteral(code, i)) {
            i = literalEnd(code, i);
        } else if (code.compare(i, 2, "//") == 0) {
            for (; i < code.size() && code[i] != '\n'; ++i) {
                code[i] = ' ';
            }
        } else if (code.compare(i, 2, "/*") == 0) {
            const auto close = code.find("*/", i + 2);
            const auto end = close == std::string::npos ? code.size() : close + 2;
            for (; i < end; ++i) {
                code[i] = code[i] == '\n' ? '\n' : ' ';
            }
        } else {
            ++i;
        }
    }
    return code;
}

// The position of the bracket that closes the one at `open`, or npos.
std::size_t closingBracket(const std::string& code, std::size_t open) {
    // One counter serves all three kinds of bracket, so the kinds are not checked against each
    // other. Literals are jumped over, so a bracket inside a string does not change the depth.
    int depth = 0;
    for (std::size_t i = open; i < code.size();) {
        const char c = code[i];
        if (opensLiteral(code, i)) {
            i = literalEnd(code, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && --depth == 0) {
            return i;
        }
        ++i;
    }
    return std::string::npos;
}

// The top-level pieces between two brackets, split at commas. Angle brackets
// count only in parameter lists, where `a < b` does not occur.
std::vector<std::string> splitArguments(const std::string& code, std::size_t open, std::size_t close,
                                        bool angleBrackets) {
    // Only commas at depth 0 split: for (a, g(b, c)) the pieces are "a" and "g(b, c)", because the
    // inner comma is met at depth 1.
    std::vector<std::string> pieces;
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < close;) {
        const char c = code[i];
        if (opensLiteral(code, i)) {
            i = literalEnd(code, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{' || (angleBrackets && c == '<')) {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}' || (angleBrackets && c == '>')) {
            --depth;
        } else if (c == ',' && depth == 0) {
            pieces.push_back(trimmedText(code.substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    const auto last = trimmedText(code.substr(start, close - start));
    // Empty brackets give no pieces at all, but an empty piece after a comma is kept so that
    // argument positions stay right: () gives none and (a,) gives two.
    if (!last.empty() || !pieces.empty()) {
        pieces.push_back(last);
    }
    return pieces;
}

// The text of a plain literal argument ("Key"), else none.
std::optional<std::string> literalText(const std::string& argument) {
    // The first quote after the opening one must be the last character. That refuses two adjacent
    // literals and a text with an escaped quote; the size test also guards front() and back(),
    // which need a non-empty string.
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"' ||
        argument.find('"', 1) != argument.size() - 1) {
        return std::nullopt;
    }
    return argument.substr(1, argument.size() - 2);
}

bool isIdentifier(const std::string& text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) == 0 &&
           std::all_of(text.begin(), text.end(), isWordCharacter);
}

// The parameter's name: the last word before any default value.
std::string parameterName(const std::string& parameter) {
    // For `const std::string& key = "Ok"` the default is cut off first, then the trailing blank is
    // skipped and the word before it, "key", is taken. Without a default, find gives npos and the
    // whole text is kept.
    auto text = parameter.substr(0, parameter.find('='));
    auto end = text.size();
    while (end > 0 && !isWordCharacter(text[end - 1])) {
        --end;
    }
    auto start = end;
    while (start > 0 && isWordCharacter(text[start - 1])) {
        --start;
    }
    return text.substr(start, end - start);
}

// Anything that names neither messages nor error messages counts as labels, including a plain
// variable. The search is for a part of the argument, so a namespace in front of the type does no
// harm.
std::string tableOfTranslateType(const std::string& argument) {
    if (argument.find("ViewerTranslateType::message") != std::string::npos) {
        return kScannedMessagesTable;
    }
    if (argument.find("ViewerTranslateType::errorMessage") != std::string::npos) {
        return kScannedErrorsTable;
    }
    return kScannedLabelsTable;
}

// The match is exact, and no value means that the argument is not a table name, which tells the
// caller that the call has another form.
std::optional<std::string> tableOfTableConstant(const std::string& argument) {
    if (argument == "K::labelsTableName") {
        return kScannedLabelsTable;
    }
    if (argument == "K::messagesTableName") {
        return kScannedMessagesTable;
    }
    if (argument == "K::errorMessagesTableName") {
        return kScannedErrorsTable;
    }
    return std::nullopt;
}

// A call or a definition: a name, its bracketed arguments and, for a
// definition, its body.
struct ScannedCall {
    std::size_t source = 0;
    // For a named call this is the start of the name; for a lambda it is the opening bracket of
    // its parameter list.
    std::size_t offset = 0;
    std::string name;
    std::string qualifier; // the class or namespace before "::", if any
    // For a definition these are the parameter declarations, with types and defaults.
    std::vector<std::string> arguments;
    // The positions of the opening and closing brace; the second is npos when the body is never
    // closed.
    std::optional<std::pair<std::size_t, std::size_t>> body;
    bool isLambda = false;
};

// How a function takes a key: at which argument, and from which table. A
// table left empty is read from the translate-type argument.
struct KeyParameter {
    std::size_t keyIndex = 0;
    std::optional<std::size_t> typeIndex;
    std::string table;
    // When set, it must equal the qualifier written at the call; when empty, any call of that name
    // fits.
    std::string qualifier; // for the three key enumerations' own lookups
    std::string scope;     // a lambda counts only in its own file
    // A helper's parameter count: a call with more arguments is another function of the same name.
    std::size_t maxArguments = std::numeric_limits<std::size_t>::max();

    friend bool operator<(const KeyParameter& a, const KeyParameter& b) {
        // Every field must take part. std::set treats two entries as the same when neither is
        // less, so a field left out here would make it drop a different way of taking a key.
        return std::tie(a.keyIndex, a.typeIndex, a.table, a.qualifier, a.scope, a.maxArguments) <
               std::tie(b.keyIndex, b.typeIndex, b.table, b.qualifier, b.scope, b.maxArguments);
    }
};

// Words that can stand before a bracket without being a call. Without this list `if (x) {` would
// be read as the definition of a function named "if".
const std::set<std::string>& controlWords() {
    static const std::set<std::string> words{"if",     "for",      "while",   "switch",        "catch",  "return",
                                             "sizeof", "decltype", "alignof", "static_assert", "defined"};
    return words;
}

// The position after the qualifiers between a parameter list and a body
// (const, override, a trailing return type …).
std::size_t afterQualifiers(const std::string& code, std::size_t at) {
    static const std::vector<std::string> words{"const", "override", "noexcept", "final", "mutable"};
    // Blanks and known words are passed over until something else turns up. The callers then look
    // for '{' at the returned position to tell a definition from a call.
    while (at < code.size()) {
        if (std::isspace(static_cast<unsigned char>(code[at])) != 0) {
            ++at;
            continue;
        }
        // A trailing return type is skipped as a whole up to the next brace or semicolon, so its
        // words need not be known.
        if (code.compare(at, 2, "->") == 0) {
            at = code.find_first_of("{;", at);
            return at == std::string::npos ? code.size() : at;
        }
        const auto word = std::find_if(words.begin(), words.end(), [&](const std::string& candidate) {
            // The word must end where the candidate ends, or "constant" would be taken for
            // "const".
            return code.compare(at, candidate.size(), candidate) == 0 &&
                   (at + candidate.size() == code.size() || !isWordCharacter(code[at + candidate.size()]));
        });
        if (word == words.end()) {
            return at;
        }
        at += word->size();
    }
    return at;
}

// The code as a QString whose offsets are the byte offsets of the UTF-8 text.
QString byteText(const std::string& code) {
    // Latin-1 turns each byte into exactly one QChar. Decoding as UTF-8 would merge the bytes of a
    // non-ASCII character and shift every regex offset behind it.
    return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
}

// Works in two passes: a regex finds named lambdas, whose name does not stand directly before the
// bracket, and a word scan finds the other calls and definitions.
std::vector<ScannedCall> callsOf(const std::string& code, std::size_t source) {
    std::vector<ScannedCall> calls;
    static const QRegularExpression lambda(QStringLiteral("(\\w+)\\s*=\\s*\\[[^\\]]*\\]\\s*\\("));
    const auto text = byteText(code);
    std::set<std::size_t> lambdaParentheses;
    for (auto it = lambda.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // The pattern ends with the opening bracket of the parameter list, so the last matched
        // character is its position.
        const auto open = static_cast<std::size_t>(match.capturedEnd() - 1);
        const auto close = closingBracket(code, open);
        if (close == std::string::npos) {
            continue;
        }
        const auto bodyStart = afterQualifiers(code, close + 1);
        if (bodyStart >= code.size() || code[bodyStart] != '{') {
            continue;
        }
        ScannedCall call{source,
                         open,
                         match.captured(1).toStdString(),
                         {},
                         splitArguments(code, open, close, true),
                         std::make_pair(bodyStart, closingBracket(code, bodyStart)),
                         true};
        // The word scan below passes over these brackets, so that no lambda is listed twice.
        lambdaParentheses.insert(open);
        calls.push_back(std::move(call));
    }
    for (std::size_t i = 0; i < code.size();) {
        if (opensLiteral(code, i)) {
            i = literalEnd(code, i);
            continue;
        }
        if (!isWordCharacter(code[i]) || (i > 0 && isWordCharacter(code[i - 1]))) {
            ++i;
            continue;
        }
        auto end = i;
        while (end < code.size() && isWordCharacter(code[end])) {
            ++end;
        }
        auto open = end;
        // Only spaces and tabs are skipped, so a name and its bracket must stand on the same line.
        while (open < code.size() && (code[open] == ' ' || code[open] == '\t')) {
            ++open;
        }
        const auto name = code.substr(i, end - i);
        if (open >= code.size() || code[open] != '(' || controlWords().count(name) != 0 ||
            lambdaParentheses.count(open) != 0) {
            i = end;
            continue;
        }
        const auto close = closingBracket(code, open);
        // Without a closing bracket the arguments cannot be told apart, so the scan of this source
        // ends and keeps the calls found so far.
        if (close == std::string::npos) {
            break;
        }
        ScannedCall call;
        call.source = source;
        call.offset = i;
        call.name = name;
        // Only the nearest qualifier is kept: for a::b::f( it is "b".
        if (i >= 2 && code.compare(i - 2, 2, "::") == 0) {
            auto start = i - 2;
            while (start > 0 && isWordCharacter(code[start - 1])) {
                --start;
            }
            call.qualifier = code.substr(start, i - 2 - start);
        }
        const auto bodyStart = afterQualifiers(code, close + 1);
        const bool isDefinition = bodyStart < code.size() && code[bodyStart] == '{';
        // In a definition, `std::map<A, B> m` must stay one parameter, so angle brackets count; in
        // a call, `a < b` would upset the depth, so they do not.
        call.arguments = splitArguments(code, open, close, isDefinition);
        if (isDefinition) {
            call.body = std::make_pair(bodyStart, closingBracket(code, bodyStart));
        }
        calls.push_back(std::move(call));
        // Goes on behind the name rather than behind the closing bracket, so that calls nested in
        // the arguments, such as g in f(g(x)), are found too.
        i = end;
    }
    // The lambdas were added first, out of order; scan() runs a binary search over the offsets and
    // needs them ascending.
    std::sort(calls.begin(), calls.end(),
              [](const ScannedCall& a, const ScannedCall& b) { return a.offset < b.offset; });
    return calls;
}

} // namespace

void TranslationKeyScanner::addSource(std::string name, const std::string& text) {
    fSources.push_back({std::move(name), withoutComments(text)});
}

const std::vector<std::string>& TranslationKeyScanner::productFolders() {
    static const std::vector<std::string> folders{"MirelClientCommon",    "SkyloomMirelClientServices",
                                                  "MirelClientProtocols", "MirelClientViewerLib",
                                                  "Quorvex_Skyloom_2_0",  "Platform"};
    return folders;
}

void TranslationKeyScanner::addTree(const std::filesystem::path& root, const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        // The iterator throws when the folder does not exist, so a wrong folder name stops the
        // scan instead of quietly giving no keys.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            // The generic form has forward slashes on every platform, so reported places read the
            // same everywhere.
            addSource(std::filesystem::relative(entry.path(), root).generic_string(), text.str());
        }
    }
}

std::vector<TranslationKeyUse> TranslationKeyScanner::scan() const {
    std::vector<std::vector<ScannedCall>> calls;
    std::map<std::string, std::set<std::string>> constants;
    // Matches forms such as `OkLabel = "Ok";` and `OkLabel{"Ok"}`. The value must consist of word
    // characters, so a text with blanks never becomes a constant.
    static const QRegularExpression constant(QStringLiteral("\\b([A-Za-z_]\\w*)\\s*(?:=|\\{)\\s*\"(\\w+)\"\\s*[;},]"));
    for (std::size_t index = 0; index < fSources.size(); ++index) {
        calls.push_back(callsOf(fSources[index].code, index));
        const auto text = byteText(fSources[index].code);
        for (auto it = constant.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            // Constants are gathered by bare name over all sources. Two with the same name and
            // different texts both stay in the set, and a use of the name then yields both keys.
            constants[match.captured(1).toStdString()].insert(match.captured(2).toStdString());
        }
    }

    // The starting points. onTranslationRequest has its type at 0 and its key at 1, so its table
    // stays empty and is worked out at each call; the three localize entries differ by the
    // qualifier that a call must carry.
    std::map<std::string, std::set<KeyParameter>> lookups{
        {"onTranslationRequest", {KeyParameter{1, 0, "", "", ""}}},
        {"localize",
         {KeyParameter{0, std::nullopt, kScannedLabelsTable, "TranslationLabels", ""},
          KeyParameter{0, std::nullopt, kScannedMessagesTable, "TranslationMessages", ""},
          KeyParameter{0, std::nullopt, kScannedErrorsTable, "TranslationErrorMessages", ""}}}};

    // What a call hands to a lookup: the key argument and its table, for each way the callee takes a key.
    const auto keyArguments = [&](const ScannedCall& call) {
        std::vector<std::pair<std::string, std::string>> found;
        // The form whose first argument is a table constant is handled apart, because its table
        // comes from that argument and its key is the second one.
        if (call.name == "localize" && call.arguments.size() >= 2) {
            if (const auto table = tableOfTableConstant(call.arguments[0])) {
                found.emplace_back(call.arguments[1], *table);
            }
        }
        const auto known = lookups.find(call.name);
        if (known == lookups.end()) {
            return found;
        }
        for (const auto& parameter : known->second) {
            if ((!parameter.qualifier.empty() && parameter.qualifier != call.qualifier) ||
                (!parameter.scope.empty() && parameter.scope != fSources[call.source].name) ||
                parameter.keyIndex >= call.arguments.size() || call.arguments.size() > parameter.maxArguments) {
                continue;
            }
            auto table = parameter.table;
            if (table.empty()) {
                table = parameter.typeIndex && *parameter.typeIndex < call.arguments.size()
                            ? tableOfTranslateType(call.arguments[*parameter.typeIndex])
                            : std::string(kScannedLabelsTable);
            }
            found.emplace_back(call.arguments[parameter.keyIndex], table);
        }
        return found;
    };

    // A function that hands its own parameter on as a key takes keys itself; repeat until no new one turns up.
    for (bool grown = true; grown;) {
        // Several rounds can be needed: if a() calls b() and b() calls a lookup, a() is only
        // recognised once b() is in the map. The loop ends because entries are only added, and the
        // names, positions and tables in the sources are finite.
        grown = false;
        for (const auto& sourceCalls : calls) {
            for (const auto& definition : sourceCalls) {
                // The lookups' own definitions (the delegate's answer, the enumerations' lookup) stay as they are.
                if (!definition.body || definition.name == "onTranslationRequest" || definition.name == "localize") {
                    continue;
                }
                std::vector<std::string> parameters;
                for (const auto& argument : definition.arguments) {
                    parameters.push_back(parameterName(argument));
                }
                // The calls inside the body form one unbroken run in the sorted list, from the
                // first offset behind the opening brace to the closing one. A body that never
                // closes has npos as its end and runs to the end of the list.
                const auto first =
                    std::upper_bound(sourceCalls.begin(), sourceCalls.end(), definition.body->first,
                                     [](std::size_t offset, const ScannedCall& call) { return offset < call.offset; });
                for (auto inner = first; inner != sourceCalls.end() && inner->offset < definition.body->second;
                     ++inner) {
                    // keyArguments returns a list of its own, so the insertion into lookups below
                    // cannot disturb this loop, even when a function calls itself.
                    for (const auto& [argument, table] : keyArguments(*inner)) {
                        // The argument must be exactly the parameter's name; an expression such as
                        // prefix + key does not make the function a lookup.
                        const auto found = std::find(parameters.begin(), parameters.end(), argument);
                        // A parameter without any word, such as "...", has an empty name, so an
                        // empty argument would otherwise match it.
                        if (found == parameters.end() || argument.empty()) {
                            continue;
                        }
                        KeyParameter parameter;
                        parameter.keyIndex = static_cast<std::size_t>(found - parameters.begin());
                        parameter.table = table;
                        parameter.maxArguments = parameters.size();
                        // A translate type handed through from the caller decides the table at the caller.
                        for (const auto& typeArgument : inner->arguments) {
                            const auto typeParameter = std::find(parameters.begin(), parameters.end(), typeArgument);
                            if (typeParameter != parameters.end() &&
                                definition.arguments[typeParameter - parameters.begin()].find("ViewerTranslateType") !=
                                    std::string::npos) {
                                parameter.typeIndex = static_cast<std::size_t>(typeParameter - parameters.begin());
                                // An empty table makes keyArguments read the type at each call of
                                // this function, so one helper can serve several tables.
                                parameter.table.clear();
                            }
                        }
                        if (definition.isLambda) {
                            parameter.scope = fSources[definition.source].name;
                        }
                        // The insertion must stand on the left of ||. On the right it would be
                        // skipped as soon as grown is true, and entries would wait for later
                        // rounds.
                        grown = lookups[definition.name].insert(parameter).second || grown;
                    }
                }
            }
        }
    }

    std::vector<TranslationKeyUse> uses;
    const auto where = [this](std::size_t source, std::size_t offset) {
        const auto& code = fSources[source].code;
        const auto line = std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1;
        return fSources[source].name + ":" + std::to_string(line);
    };
    for (const auto& sourceCalls : calls) {
        for (const auto& call : sourceCalls) {
            for (const auto& [argument, table] : keyArguments(call)) {
                std::set<std::string> keys;
                // A literal gives its own text and a bare name the texts of the constants so
                // called. Any other argument, such as a parameter passed on, leaves the set empty
                // and adds nothing here.
                if (const auto text = literalText(argument)) {
                    keys.insert(*text);
                } else if (isIdentifier(argument) && constants.count(argument) != 0) {
                    keys = constants.at(argument);
                }
                for (const auto& key : keys) {
                    if (isKeyText(key)) {
                        uses.push_back({key, table, where(call.source, call.offset)});
                    }
                }
            }
        }
    }

    static const QRegularExpression textRecord(QStringLiteral("ViewerTranslateType::(\\w+)\\s*,\\s*\"(\\w+)\""));
    static const QRegularExpression keyMap(QStringLiteral("\\w*[Tt]ranslationKeys\\w*\\s*\\{"));
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]*)\""));
    for (std::size_t index = 0; index < fSources.size(); ++index) {
        const auto& code = fSources[index].code;
        const auto text = byteText(code);
        for (auto it = textRecord.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            // The type's name is put back behind its enumeration, so that the same function picks
            // the table here as for calls.
            uses.push_back({match.captured(2).toStdString(),
                            tableOfTranslateType("ViewerTranslateType::" + match.captured(1).toStdString()),
                            where(index, static_cast<std::size_t>(match.capturedStart()))});
        }
        for (auto it = keyMap.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const auto open = static_cast<std::size_t>(match.capturedEnd() - 1);
            const auto close = closingBracket(code, open);
            // If the brace is never closed, the length is larger than what is left and substr
            // stops at the end of the text.
            const auto inside = byteText(code.substr(open, close - open));
            for (auto texts = literal.globalMatch(inside); texts.hasNext();) {
                auto key = texts.next().captured(1).toStdString();
                // A text such as "User Settings" becomes the key "UserSettings"; texts that still
                // hold other characters than those of a word are dropped below.
                key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
                if (isKeyText(key)) {
                    // Every key of one map is reported at the line of its opening brace, not at
                    // its own line.
                    uses.push_back({key, kScannedLabelsTable, where(index, open)});
                }
            }
        }
    }
    // Repeats are kept: a key used in two places is listed once for each.
    return uses;
}

} // namespace skyloom::test
