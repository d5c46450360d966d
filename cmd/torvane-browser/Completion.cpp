#include "cmd/torvane-browser/Completion.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <vector>

namespace torvane::browser {

namespace {

// The tree as the scripts see it: for every command, the flags it takes and the words that may
// follow it.
struct Flag {
    std::vector<std::string> names; // "--socket-dir", "-c"
    std::string help;
    bool takesValue = false;
    bool repeatable = false;
};

struct Word {
    std::string name;
    std::string help;
};

struct Node {
    std::string path; // the subcommands from the root, joined by "/"; empty for the root
    std::vector<Flag> flags;
    std::vector<Word> children; // subcommands: typing one moves on to its node
    std::vector<Word> topics;   // what a positional argument takes (the help command's topics)
};

std::vector<Word> subcommandsOf(const CLI::App& app) {
    std::vector<Word> out;
    for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        out.push_back({sub->get_name(), sub->get_description()});
    }
    return out;
}

void collect(const CLI::App& app, const CLI::App& root, const std::string& path,
             std::vector<Node>& out) {
    Node node;
    node.path = path;
    bool positional = false;
    for (const auto* opt : app.get_options()) {
        if (!opt->nonpositional()) {
            positional = true;
            continue;
        }
        Flag flag;
        for (const auto& s : opt->get_snames()) {
            flag.names.push_back("-" + s);
        }
        for (const auto& l : opt->get_lnames()) {
            flag.names.push_back("--" + l);
        }
        flag.help = opt->get_description();
        flag.takesValue = opt->get_expected_max() != 0;
        flag.repeatable = flag.takesValue && opt->get_expected_max() > 1;
        node.flags.push_back(std::move(flag));
    }
    node.children = subcommandsOf(app);
    // The one command with a positional argument is "help", whose topics are the commands.
    if (positional) {
        node.topics = subcommandsOf(root);
    }
    out.push_back(std::move(node));
    for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        collect(*sub, root, path.empty() ? sub->get_name() : path + "/" + sub->get_name(), out);
    }
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) {
            out += separator;
        }
        out += item;
    }
    return out;
}

std::vector<std::string> flagNames(const Node& node, bool onlyValued) {
    std::vector<std::string> out;
    for (const auto& flag : node.flags) {
        if (!onlyValued || flag.takesValue) {
            out.insert(out.end(), flag.names.begin(), flag.names.end());
        }
    }
    return out;
}

std::vector<std::string> wordNames(const std::vector<Word>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) {
        out.push_back(w.name);
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A text in single quotes for sh-like shells (bash, zsh).
std::string shQuote(const std::string& text) {
    return "'" + replaceAll(text, "'", "'\\''") + "'";
}

// A text in single quotes for fish.
std::string fishQuote(const std::string& text) {
    return "'" + replaceAll(replaceAll(text, "\\", "\\\\"), "'", "\\'") + "'";
}

// A text in single quotes for PowerShell.
std::string psQuote(const std::string& text) {
    return "'" + replaceAll(text, "'", "''") + "'";
}

std::string bashScript(const std::string& program, const std::vector<Node>& nodes) {
    std::ostringstream out;
    out << "# bash completion for " << program << "\n"
        << "# Load it in the current shell with: source <(" << program << " completion bash)\n\n"
        << "__torvane_browser_node() {\n"
        << "    # The flags, the flags that take a value, the subcommands and the other words\n"
        << "    # that may follow the command path $1.\n"
        << "    case $1 in\n";
    for (const auto& node : nodes) {
        out << "    " << shQuote(node.path) << ")\n"
            << "        flags=" << shQuote(join(flagNames(node, false), " ")) << "\n"
            << "        valued=" << shQuote(join(flagNames(node, true), " ")) << "\n"
            << "        children=" << shQuote(join(wordNames(node.children), " ")) << "\n"
            << "        words=" << shQuote(join(wordNames(node.topics), " ")) << "\n"
            << "        ;;\n";
    }
    out << "    esac\n"
        << "}\n\n"
        << R"SH(__torvane_browser() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local path= word i skip=0 positionals=0 flags valued children words
    __torvane_browser_node ''
    # Walk the words before the cursor: subcommands move down the tree, flags are passed
    # over with their values ("--flag value", or "--flag", "=" and "value"), anything else
    # is a positional argument.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip)); then
            skip=0
        elif [[ $word == = ]]; then
            skip=1
        elif [[ $word == -* ]]; then
            if [[ ${COMP_WORDS[i+1]} != = && " $valued " == *" $word "* ]]; then
                skip=1
            fi
        elif ((positionals == 0)) && [[ " $children " == *" $word "* ]]; then
            path=${path:+$path/}$word
            __torvane_browser_node "$path"
        else
            positionals=$((positionals + 1))
        fi
    done
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    if [[ $prev == -* && " $valued " == *" $prev "* ]]; then
        # A flag's value: the shell's own completion of paths.
        COMPREPLY=()
        return
    fi
    compopt +o default 2>/dev/null
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$flags" -- "$cur"))
    elif ((positionals == 0)); then
        COMPREPLY=($(compgen -W "$children $words" -- "$cur"))
    else
        COMPREPLY=()
    fi
}

)SH"
        << "complete -o default -F __torvane_browser " << program << "\n";
    return out.str();
}

// A description inside the brackets of a zsh _arguments option.
std::string zshDescription(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string zshFunction(const std::string& program, const std::string& path) {
    return "_" + program + (path.empty() ? "" : "_" + replaceAll(path, "/", "_"));
}

std::string zshScript(const std::string& program, const std::vector<Node>& nodes) {
    std::ostringstream out;
    out << "#compdef " << program << "\n"
        << "# zsh completion for " << program << "\n"
        << "# Load it in the current shell with: source <(" << program << " completion zsh)\n";
    for (const auto& node : nodes) {
        out << "\n" << zshFunction(program, node.path) << "() {\n";
        const bool branches = !node.children.empty();
        if (branches || !node.topics.empty()) {
            out << "    local curcontext=$curcontext state state_descr line\n"
                << "    typeset -A opt_args\n";
        }
        out << "    _arguments" << (branches ? " -C" : "");
        for (const auto& flag : node.flags) {
            for (const auto& name : flag.names) {
                std::string option = (flag.repeatable ? "*" : "") + name +
                                     (flag.takesValue && name.starts_with("--") ? "=" : "") + "[" +
                                     zshDescription(flag.help) + "]";
                if (flag.takesValue) {
                    option += ":" + name.substr(name.find_first_not_of('-')) + ":_files";
                }
                out << " \\\n        " << shQuote(option);
            }
        }
        if (branches) {
            out << " \\\n        ': :->command' \\\n        '*:: :->argument'\n"
                << "    case $state in\n"
                << "    command)\n"
                << "        local -a commands=(\n";
            for (const auto& child : node.children) {
                out << "            " << shQuote(child.name + ":" + child.help) << "\n";
            }
            out << "        )\n"
                << "        _describe -t commands command commands\n"
                << "        ;;\n"
                << "    argument)\n"
                << "        case $line[1] in\n";
            for (const auto& child : node.children) {
                const std::string childPath =
                    node.path.empty() ? child.name : node.path + "/" + child.name;
                out << "        " << child.name << ") " << zshFunction(program, childPath)
                    << " ;;\n";
            }
            out << "        esac\n"
                << "        ;;\n"
                << "    esac\n";
        } else if (!node.topics.empty()) {
            out << " \\\n        ': :->topic'\n"
                << "    if [[ $state == topic ]]; then\n"
                << "        local -a topics=(\n";
            for (const auto& topic : node.topics) {
                out << "            " << shQuote(topic.name + ":" + topic.help) << "\n";
            }
            out << "        )\n"
                << "        _describe -t commands command topics\n"
                << "    fi\n";
        } else {
            out << "\n";
        }
        out << "}\n";
    }
    // Autoloaded from the function path the file is the body of the root function; sourced,
    // it registers that function.
    out << "\nif [[ ${funcstack[1]} == " << zshFunction(program, "") << " ]]; then\n"
        << "    " << zshFunction(program, "") << " \"$@\"\n"
        << "else\n"
        << "    compdef " << zshFunction(program, "") << " " << program << "\n"
        << "fi\n";
    return out.str();
}

std::string fishScript(const std::string& program, const std::vector<Node>& nodes) {
    std::ostringstream out;
    out << "# fish completion for " << program << "\n"
        << "# Load it in the current shell with: " << program << " completion fish | source\n\n"
        << "set -g __torvane_browser_paths";
    for (const auto& node : nodes) {
        if (!node.path.empty()) {
            out << " " << fishQuote(node.path);
        }
    }
    out << "\nset -g __torvane_browser_valued";
    for (const auto& node : nodes) {
        for (const auto& name : flagNames(node, true)) {
            out << " " << fishQuote(node.path + " " + name);
        }
    }
    out << R"FISH(

# Prints the command path typed so far ("@" and the subcommands joined by "/") and the number
# of positional arguments after it.
function __torvane_browser_state
    set -l path ''
    set -l positionals 0
    set -l skip 0
    set -l words (commandline -opc)
    set -e words[1]
    for word in $words
        if test $skip -eq 1
            set skip 0
        else if string match -q -- '-*' $word
            if not string match -q -- '*=*' $word; and contains -- "$path $word" $__torvane_browser_valued
                set skip 1
            end
        else
            set -l next $word
            test -n "$path"; and set next "$path/$word"
            if test $positionals -eq 0; and contains -- $next $__torvane_browser_paths
                set path $next
            else
                set positionals (math $positionals + 1)
            end
        end
    end
    echo "@$path"
    echo $positionals
end

# True at the command path $argv[1]; with a second argument, only before any positional.
function __torvane_browser_at
    set -l state (__torvane_browser_state)
    test "$state[1]" = "@$argv[1]"; or return 1
    test (count $argv) -lt 2; or test $state[2] -eq 0
end

complete -c )FISH"
        << program << " -f\n";
    for (const auto& node : nodes) {
        // Command paths hold only letters, digits, "-" and "/": no quoting inside.
        const std::string at = "\"__torvane_browser_at '" + node.path + "'";
        for (const auto& flag : node.flags) {
            out << "complete -c " << program << " -n " << at << "\"";
            for (const auto& name : flag.names) {
                out << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
            }
            if (flag.takesValue) {
                out << " -r -F";
            }
            out << " -d " << fishQuote(flag.help) << "\n";
        }
        for (const auto* words : {&node.children, &node.topics}) {
            for (const auto& word : *words) {
                out << "complete -c " << program << " -n " << at << " word\" -a "
                    << fishQuote(word.name) << " -d " << fishQuote(word.help) << "\n";
            }
        }
    }
    return out.str();
}

std::string psEntries(const std::vector<std::string>& names) {
    std::string out = "@(";
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i > 0 ? ", " : "") + psQuote(names[i]);
    }
    return out + ")";
}

// A list of words as PowerShell hash tables, so that a list of one stays a list of lists.
std::string psWords(const std::vector<Word>& words) {
    std::string out = "@(";
    for (std::size_t i = 0; i < words.size(); ++i) {
        out += (i > 0 ? ", " : "") + std::string("@{ Name = ") + psQuote(words[i].name) +
               "; Help = " + psQuote(words[i].help.empty() ? words[i].name : words[i].help) + " }";
    }
    return out + ")";
}

std::string powerShellScript(const std::string& program, const std::vector<Node>& nodes) {
    std::ostringstream out;
    out << "# PowerShell completion for " << program << "\n"
        << "# Load it in the current shell with: " << program
        << " completion powershell | Out-String | Invoke-Expression\n\n"
        << "Register-ArgumentCompleter -Native -CommandName " << psQuote(program)
        << " -ScriptBlock {\n"
        << "    param($wordToComplete, $commandAst, $cursorPosition)\n"
        << "    # For every command path: its flags, the flags that take a value, its\n"
        << "    # subcommands and the other words that may follow it.\n"
        << "    $nodes = @{\n";
    for (const auto& node : nodes) {
        std::vector<Word> flags;
        for (const auto& flag : node.flags) {
            for (const auto& name : flag.names) {
                flags.push_back({name, flag.help});
            }
        }
        out << "        " << psQuote(node.path) << " = @{\n"
            << "            Flags = " << psWords(flags) << "\n"
            << "            Valued = " << psEntries(flagNames(node, true)) << "\n"
            << "            Children = " << psWords(node.children) << "\n"
            << "            Words = " << psWords(node.topics) << "\n"
            << "        }\n";
    }
    out << R"PS(    }
    $path = ''
    $positionals = 0
    $skip = $false
    foreach ($element in @($commandAst.CommandElements | Select-Object -Skip 1)) {
        if ($element.Extent.EndOffset -ge $cursorPosition) { break }
        $word = $element.ToString()
        if ($skip) {
            $skip = $false
        } elseif ($word.StartsWith('-')) {
            $skip = -not $word.Contains('=') -and $nodes[$path].Valued -contains $word
        } else {
            $next = if ($path) { "$path/$word" } else { $word }
            if ($positionals -eq 0 -and $nodes.ContainsKey($next)) {
                $path = $next
            } else {
                $positionals++
            }
        }
    }
    # A flag's value: nothing offered, so the shell completes paths.
    if ($skip) { return }
    $node = $nodes[$path]
    if ($wordToComplete.StartsWith('-')) {
        $candidates = $node.Flags
        $kind = 'ParameterName'
    } elseif ($positionals -eq 0) {
        $candidates = @($node.Children) + @($node.Words)
        $kind = 'ParameterValue'
    } else {
        return
    }
    foreach ($candidate in $candidates) {
        if ($candidate.Name.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {
            [System.Management.Automation.CompletionResult]::new(
                $candidate.Name, $candidate.Name, $kind, $candidate.Help)
        }
    }
}
)PS";
    return out.str();
}

} // namespace

std::string completionScript(const CLI::App& root, Shell shell) {
    std::vector<Node> nodes;
    collect(root, root, "", nodes);
    const std::string program = root.get_name();
    switch (shell) {
    case Shell::Bash:
        return bashScript(program, nodes);
    case Shell::Zsh:
        return zshScript(program, nodes);
    case Shell::Fish:
        return fishScript(program, nodes);
    case Shell::PowerShell:
        return powerShellScript(program, nodes);
    }
    return {};
}

} // namespace torvane::browser
