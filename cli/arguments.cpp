#include "cli/arguments.h"

#include "disc/text.h"

std::string Arguments::Value(const std::string &name, const std::string &fallback) const
{
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second.back();
}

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
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec *option = nullptr;
        for (const OptionSpec &known : specs)
            if (name == known.name)
                option = &known;
        if (!option) {
            error = {ArgumentProblem::UNKNOWN_OPTION, name};
            return false;
        }
        std::vector<std::string> &values = out.options[name];
        if (!values.empty() && !option->repeats) {
            error = {ArgumentProblem::REPEATED_OPTION, name};
            return false;
        }
        if (!option->TakesValue()) {
            if (equals != std::string::npos) {
                error = {ArgumentProblem::VALUE_NOT_TAKEN, name};
                return false;
            }
            values.push_back("");
        } else if (equals != std::string::npos) {
            values.push_back(word.substr(equals + 1));
        } else if (i + 1 < words.size()) {
            values.push_back(words[++i]);
        }
        if (option->TakesValue() && (values.empty() || values.back().empty())) {
            error = {ArgumentProblem::VALUE_MISSING, name};
            return false;
        }
    }
    for (const OptionSpec &a : specs)
        for (const OptionSpec &b : specs)
            if (&a < &b && a.group != 0 && a.group == b.group && out.Has(a.name) && out.Has(b.name)) {
                error = {ArgumentProblem::EXCLUSIVE_OPTIONS, a.name, b.name};
                return false;
            }
    return true;
}

std::string OptionsSynopsis(const std::vector<OptionSpec> &specs)
{
    std::string text;
    for (size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec &o = specs[i];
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
