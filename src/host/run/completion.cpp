// SPDX-License-Identifier: MIT
#include "host/run/completion.h"

#include <vector>

#include "host/run/options.h"

namespace host {

namespace {

// A value offered with a file name or a soundfont after it: "file:<file>".
struct Opening {
    std::string word;  // "file:"
    bool soundfont = false;
};

// The words of an option split into those offered as they are and the
// openings.
void SplitWords(const CompletedOption& o, std::vector<std::string>& plain, std::vector<Opening>& openings) {
    for (const std::string& w : o.words) {
        const size_t lt = w.find(":<");
        if (lt == std::string::npos) plain.push_back(w);
        else openings.push_back({w.substr(0, lt + 1), w.substr(lt + 1) == "<soundfont>"});
    }
}

std::string Join(const std::vector<std::string>& words) {
    std::string all;
    // Nothing is quoted here, so a word with a blank in it would come out as two.
    for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
    return all;
}

std::string Switches() { return Join(ProgramSwitches()); }

// A text in single quotes for a shell.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
    // added and the text opened again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An option's name without its "--".
std::string Bare(const CompletedOption& o) { return o.name.substr(2); }
// A name as a shell function's part: "game_dir".
std::string FunctionPart(const CompletedOption& o) {
    std::string name = Bare(o);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// The words for zsh or fish, each in quotes ("/?" is no pattern).
std::string JoinQuoted(const std::vector<std::string>& words, char quote) {
    std::string all;
    // The quotes are put round each word without escaping anything, so no word may contain the
    // quote character itself.
    for (const std::string& w : words) all += (all.empty() ? "" : " ") + (quote + w + quote);
    return all;
}

}  // namespace

// An unknown shell gives an empty string, which is how a caller can tell it from a script.
std::string Completion(std::string_view shell) {
    if (shell == "bash") return BashCompletion();
    if (shell == "zsh") return ZshCompletion();
    if (shell == "fish") return FishCompletion();
    return {};
}

std::string BashCompletion() {
    std::string script =
        "# bash completion for zubi, written by zubi --completion=bash\n"
        "_zubi()\n"
        "{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s -n : || return\n"
        "    case $prev in\n";
    // Both lists put a blank before each name. The first blank of takesValue is cut off with
    // substr(1) below, which throws on an empty string, so at least one option must take a value.
    std::string takesValue, flags;
    for (const CompletedOption& o : CompletedOptions()) {
        // Such an option gets no case of its own and is offered without '=', even if
        // valueAfterEqualsOnly is set.
        if (!o.takesValue) {
            flags += " " + o.name;
            continue;
        }
        takesValue += " " + o.name + "=";
        // _init_completion -s splits --name=value, so the name arrives in $prev and the value in
        // $cur whether '=' or a blank was typed between them.
        script += "        " + o.name + ")\n";
        if (o.complete == Complete::Words) {
            std::vector<std::string> plain;
            std::vector<Opening> openings;
            SplitWords(o, plain, openings);
            if (!openings.empty()) {
                // After an opening, what follows it; the replies keep it and
                // lose what bash takes as words before the colon.
                script += "            case $cur in\n";
                for (const Opening& open : openings) {
                    // For "file:mu" this arm cuts cur to "mu", lets _filedir complete that, and
                    // puts "file:" back before each reply. __ltrim_colon_completions then drops it
                    // again, since bash replaces only what follows the colon.
                    script += "                " + open.word +
                              "*)\n"
                              "                    local opening=" +
                              open.word +
                              "\n"
                              "                    cur=${cur#\"$opening\"}\n";
                    script += open.soundfont ? "                    _filedir '@(sf2|sf3|SF2|SF3)'\n"
                                             : "                    _filedir\n";
                    script +=
                        "                    COMPREPLY=(\"${COMPREPLY[@]/#/$opening}\")\n"
                        "                    cur=$opening$cur\n"
                        "                    __ltrim_colon_completions \"$cur\"\n"
                        "                    return\n"
                        "                    ;;\n";
                    // The opening is also offered as a word, for when it is not typed in full yet.
                    // Once it is, its arm returns before compgen is reached.
                    plain.push_back(open.word);
                }
                script += "            esac\n";
            }
            script += "            COMPREPLY=($(compgen -W '" + Join(plain) +
                      "' -- \"$cur\"))\n"
                      "            __ltrim_colon_completions \"$cur\"\n"
                      "            [[ ${COMPREPLY-} == *: ]] && compopt -o nospace\n";
        } else if (o.complete == Complete::Files) {
            script += "            _filedir\n";
        } else if (o.complete == Complete::Directories) {
            script += "            _filedir -d\n";
        }
        // An option of another kind has only this return, so nothing is offered for its value.
        script += "            return\n            ;;\n";
    }
    // After the cases, $split means a value after the '=' of an option without a case, so nothing
    // is offered. Otherwise a leading '-' brings the options and a leading '/' the program
    // switches.
    script +=
        "    esac\n"
        "    $split && return\n"
        "    case $cur in\n"
        "        -*)\n"
        "            COMPREPLY=($(compgen -W '" +
        takesValue.substr(1) + flags +
        "' -- \"$cur\"))\n"
        "            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
        "            ;;\n"
        "        /*)\n"
        "            local IFS=$' \\t\\n'\n"
        "            COMPREPLY=($(compgen -W '" +
        Switches() +
        "' -- \"$cur\"))\n"
        "            __ltrim_colon_completions \"$cur\"\n"
        "            ;;\n"
        "    esac\n"
        "}\n"
        "complete -F _zubi zubi\n";
    return script;
}

namespace {

// A help line in the brackets of one of _arguments's option descriptions.
std::string ZshHelp(const std::string& help) {
    std::string out;
    for (char c : help) {
        // In _arguments a bracket would end the description and a colon the field. This escaping
        // comes first and Quoted goes round the result, as the shell takes its quotes off before
        // _arguments reads the text.
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string ZshCompletion() {
    std::string functions, descriptions;
    for (const CompletedOption& o : CompletedOptions()) {
        const std::string help = "[" + ZshHelp(o.help) + "]";
        if (!o.takesValue && !o.valueAfterEqualsOnly) {
            descriptions += "    " + Quoted(o.name + help) + " \\\n";
            continue;
        }
        std::string action;
        if (o.complete == Complete::Files) action = "_files";
        else if (o.complete == Complete::Directories) action = "_files -/";
        else if (o.complete == Complete::Words) {
            std::vector<std::string> plain;
            std::vector<Opening> openings;
            SplitWords(o, plain, openings);
            // The words: those ending in ':' open a value and take no
            // blank after them.
            std::vector<std::string> closed, open;
            for (const std::string& w : plain) (w.ends_with(':') ? open : closed).push_back(w);
            const std::string f = "_zubi_" + FunctionPart(o);
            functions += f + "() {\n";
            for (const Opening& op : openings) {
                // compset -P takes the opening off the word being completed, so _files sees only
                // the path after it. These tests return, and so must come before the compadd lines
                // that offer whole words.
                functions += "    if compset -P " + Quoted(op.word) + "; then\n";
                functions += op.soundfont ? "        _files -g '*.(sf2|sf3|SF2|SF3)(-.)'\n" : "        _files\n";
                functions += "        return\n    fi\n";
                open.push_back(op.word);
            }
            // The empty suffix of -S stops zsh from adding a blank, so the value can be typed
            // straight after the colon.
            if (!open.empty()) functions += "    compadd -S '' -- " + Join(open) + "\n";
            if (!closed.empty()) functions += "    compadd -- " + Join(closed) + "\n";
            functions += "}\n\n";
            action = f;
        }
        // A single blank as the action makes _arguments expect a value without offering any
        // matches.
        const std::string value = action.empty() ? " " : action;
        // "=-" takes the value only in the same word after '=', and the double colon makes it
        // optional. The other form, with "=" and one colon, also takes the next word and requires
        // a value.
        if (o.valueAfterEqualsOnly) descriptions += "    " + Quoted(o.name + "=-" + help + "::file:" + value) + " \\\n";
        else descriptions += "    " + Quoted(o.name + "=" + help + ":value:" + value) + " \\\n";
    }
    // The #compdef line must stay first, as zsh's completion system looks for it there. Each
    // description ends in a backslash, so the last line closes the one long _arguments command.
    return "#compdef zubi\n"
           "# zsh completion for zubi, written by zubi --completion=zsh\n\n" +
           functions +
           "_zubi_switches() {\n"
           "    compadd -- " +
           JoinQuoted(ProgramSwitches(), '\'') +
           "\n}\n\n"
           "_arguments -S \\\n" +
           descriptions + "    '*:program switch:_zubi_switches'\n";
}

std::string FishCompletion() {
    // __fish_complete_path puts a tab and a description after each path, so the pattern looks for
    // its ending before the tab. Directories, which end in '/', are kept so that one can go on
    // into them.
    std::string script =
        "# fish completion for zubi, written by zubi --completion=fish\n\n"
        "# The value being completed, without the option's name before '='.\n"
        "function __zubi_value\n"
        "    commandline -ct | string replace -r -- '^--[^=]*=' ''\n"
        "end\n\n"
        "# The soundfonts and directories among the paths that complete $argv[1].\n"
        "function __zubi_soundfonts\n"
        "    for p in (__fish_complete_path $argv[1])\n"
        "        string match -qr -- '(/|\\.[sS][fF][23])\\t' $p; and echo $p\n"
        "    end\n"
        "end\n\n";
    std::string options;
    for (const CompletedOption& o : CompletedOptions()) {
        std::string line = "complete -c zubi -l " + Bare(o);
        const std::string help = " -d " + Quoted(o.help);
        if (!o.takesValue && !o.valueAfterEqualsOnly) {
            options += line + help + "\n";
            continue;
        }
        // The script turns file names off for the whole command with -f, so -F has to bring them
        // back for this option.
        if (o.complete == Complete::Files) line += " -r -F";
        else if (o.complete == Complete::Directories) line += " -x -a '(__fish_complete_directories (__zubi_value))'";
        else if (o.complete == Complete::Words) {
            std::vector<std::string> plain;
            std::vector<Opening> openings;
            SplitWords(o, plain, openings);
            if (openings.empty()) {
                line += " -x -a " + Quoted(Join(plain));
            } else {
                const std::string f = "__zubi_" + FunctionPart(o);
                script += "function " + f + "\n    set -l value (__zubi_value)\n    switch $value\n";
                for (const Opening& op : openings) {
                    // fish counts characters from 1: "file:" has 5, so the path starts at 6. The
                    // replace on '^' then puts the opening back before each path.
                    const std::string start = std::to_string(op.word.size() + 1);
                    script += "        case " + Quoted(op.word + "*") + "\n            " +
                              (op.soundfont ? "__zubi_soundfonts" : "__fish_complete_path") + " (string sub -s " +
                              start + " -- $value) | string replace -r -- '^' " + Quoted(op.word) + "\n";
                    plain.push_back(op.word);
                }
                // This arm comes last because fish runs the first case that matches. By now the
                // openings have joined the plain words, so they are offered too.
                script += "        case '*'\n            printf '%s\\n' " + Join(plain) + "\n    end\nend\n\n";
                // The single quotes keep fish from running the function when the script is loaded;
                // it runs at each completion, when there is a value to look at.
                line += " -x -a '(" + f + ")'";
            }
        } else {
            line += " -x";
        }
        options += line + help + "\n";
    }
    // The helper functions go before the options that call them. The program switches are offered
    // only when the word being typed starts with '/', and have double quotes because Quoted puts
    // single ones round the list.
    return script + "complete -c zubi -f\n" + options +
           "complete -c zubi -n 'string match -q -- \"/*\" (commandline -ct)' -a " +
           Quoted(JoinQuoted(ProgramSwitches(), '"')) + " -d 'program switch'\n";
}

}  // namespace host
