#include "cli/arguments.h"

#include "disc/parse.h"

std::string Arguments::Value(const std::string &name, const std::string &fallback) const
{
    // back() needs a nonempty list. After a successful parse each stored name has one: a flag
    // stores an empty string, and an option still without a value fails the parse.
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second.back();
}

namespace {

// True, with the error, when two options of one group were both given.
bool TwoOfAGroup(const std::vector<OptionSpec> &specs, const Arguments &given, ArgumentError &error)
{
    for (const OptionSpec &a : specs)
        for (const OptionSpec &b : specs)
            if (&a < &b && a.group != 0 && a.group == b.group && given.Has(a.name) && given.Has(b.name)) {
                error = {ArgumentProblem::EXCLUSIVE_OPTIONS, a.name, b.name};
                return true;
            }
    return false;
}

// Adds the value of option, given as words[i] ("--name=value"; for
// "--name value" the next word too, i moving past it), to values. False,
// with the error, for an option given again that does not repeat, a value
// given to a flag, or a value missing or empty.
bool TakeOption(const OptionSpec &option, const std::vector<std::string> &words, size_t &i,
                std::vector<std::string> &values, ArgumentError &error)
{
    const std::string &word = words[i];
    const size_t equals = word.find('=');
    if (!values.empty() && !option.repeats) {
        error = {ArgumentProblem::REPEATED_OPTION, option.name};
        return false;
    }
    if (!option.TakesValue()) {
        if (equals != std::string::npos) {
            error = {ArgumentProblem::VALUE_NOT_TAKEN, option.name};
            return false;
        }
        values.push_back("");
    } else if (equals != std::string::npos) {
        values.push_back(word.substr(equals + 1));
    } else if (i + 1 < words.size()) {
        values.push_back(words[++i]);
    }
    if (option.TakesValue() && (values.empty() || values.back().empty())) {
        error = {ArgumentProblem::VALUE_MISSING, option.name};
        return false;
    }
    return true;
}

} // namespace

bool ParseArguments(const std::vector<std::string> &words, const std::vector<OptionSpec> &specs, Arguments &out,
                    ArgumentError &error)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            out.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string name = word.substr(0, word.find('='));
        const OptionSpec *option = nullptr;
        for (const OptionSpec &known : specs)
            if (name == known.name)
                option = &known;
        if (!option) {
            error = {ArgumentProblem::UNKNOWN_OPTION, name};
            return false;
        }
        if (!TakeOption(*option, words, i, out.options[name], error))
            return false;
    }
    return !TwoOfAGroup(specs, out, error);
}

std::string OptionsSynopsis(const std::vector<OptionSpec> &specs)
{
    std::string text;
    for (size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec &o = specs[i];
        if (o.required) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
            // literal + std::string chains.
            if (!text.empty())
                text += ' ';
            text += o.name;
            if (o.TakesValue())
                text.append(" ").append(o.value);
            continue;
        }
        const bool inGroup = o.group != 0 && i > 0 && specs[i - 1].group == o.group;
        const bool groupGoesOn = o.group != 0 && i + 1 < specs.size() && specs[i + 1].group == o.group;
        text += inGroup ? " | " : (text.empty() ? "[" : " [");
        text += o.name;
        if (o.TakesValue())
            text += std::string(" ") + o.value;
        if (!groupGoesOn)
            text += o.repeats ? "]..." : "]";
    }
    return text;
}

bool ParseUnsigned(const std::string &text, unsigned long long max, unsigned long long &value)
{
    return ParseDecimal(text, max, value);
}
