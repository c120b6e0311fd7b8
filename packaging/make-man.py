#!/usr/bin/env python3
"""The man pages of tazuline (section 6) and tazuline-db (section 1), made from the option tables
of the README so that the two never drift apart: each page's OPTIONS are the rows of the first
"| option | meaning |" table after its anchor line in README.md (or in a file under docs/ that the
README links, when the table has moved there)."""
import argparse
import glob
import os
import re
import sys

PAGES = [
    # file, section, name, summary, anchor line (a prefix), synopsis, description (Markdown)
    ('tazuline.6', '6', 'tazuline', 'picture word-quiz game teaching Japanese vocabulary',
     '## Running the game',
     ['[\\fIoptions\\fR]', '\\fBprefs\\fR list|get \\fIKEY\\fR|set \\fIKEY VALUE\\fR|delete '
      '\\fIKEY\\fR [\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR]', '\\fB\\-\\-version\\fR'],
     'is a picture word-quiz game that teaches Japanese vocabulary. A picture is shown; the player '
     'spells its Japanese name in kana by tapping letter tiles into the answer slots. Coins pay '
     'for hints; progress and coins survive restarts; the interface speaks English or Thai. '
     'The game reads its pictures, sounds and fonts from the installed asset folder beside it '
     '(../share/games/velmora-tazuline from its own folder) unless told otherwise.'),
    ('tazuline-db.1', '1', 'tazuline-db', 'database server of the Velmora Tazuline leaderboard',
     '`tazuline-db` options:',
     ['\\fB\\-\\-port\\fR \\fIN\\fR \\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR [\\fIoptions\\fR]',
      '\\fB\\-\\-version\\fR'],
     'serves the database tree of a data folder over the REST and event-stream protocol that '
     'the game\'s online leaderboard speaks, on 127.0.0.1 unless told otherwise, until SIGINT or '
     'SIGTERM; with `--www` it serves the browser version\'s page folder too, on the '
     'same origin. The first line on stdout is "listening on http://ADDR:PORT". Exit status: 0 '
     'after SIGINT or SIGTERM, 1 when it cannot serve, 2 for bad options.'),
]


def roff_text(md):
    """Inline Markdown of a table cell as roff: `code` bold, escapes, no leading control dot."""
    md = md.replace('\\|', '|')
    out = []
    for i, part in enumerate(re.split(r'`([^`]*)`', md)):
        part = part.replace('\\', '\\e').replace('-', '\\-')
        out.append('\\fB%s\\fR' % part if i % 2 else part)
    text = ''.join(out)
    return '\\&' + text if text[:1] in ('.', "'") else text


def cells(line):
    body = line.strip()[1:-1]
    return [c.strip() for c in re.split(r'(?<!\\)\|', body)]


def find_table(texts, anchor):
    for path, lines in texts:
        for i, line in enumerate(lines):
            if not line.startswith(anchor):
                continue
            for j in range(i + 1, len(lines)):
                if lines[j].startswith('| option |'):
                    rows = []
                    for row in lines[j + 2:]:
                        if not row.startswith('|'):
                            break
                        rows.append(cells(row))
                    return rows
    sys.exit('make-man: no option table after "%s" in %s' % (anchor, ', '.join(p for p, _ in texts)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--readme', required=True)
    ap.add_argument('--version', required=True)
    ap.add_argument('--out', required=True)
    args = ap.parse_args()
    sources = [args.readme] + sorted(glob.glob(os.path.join(os.path.dirname(args.readme), 'docs', '*.md')))
    texts = [(p, open(p, encoding='utf-8').read().splitlines()) for p in sources]
    for file, section, name, summary, anchor, synopsis, description in PAGES:
        rows = find_table(texts, anchor)
        page = ['.TH %s %s "" "Velmora Tazuline %s" "Velmora Tazuline"' % (
                    name.upper().replace('-', '\\-'), section, args.version),
                '.SH NAME', '%s \\- %s' % (name.replace('-', '\\-'), summary),
                '.SH SYNOPSIS']
        for i, s in enumerate(synopsis):
            if i:
                page.append('.br')
            page.append('\\fB%s\\fR %s' % (name.replace('-', '\\-'), s))
        page += ['.SH DESCRIPTION', '\\fB%s\\fR %s' % (name.replace('-', '\\-'),
                                                     roff_text(description)),
                 '.SH OPTIONS']
        for option, meaning in rows:
            page += ['.TP', roff_text(option), roff_text(meaning)]
        page += ['.TP', '\\fB\\-\\-help\\fR', 'print the usage and exit',
                 '.SH SEE ALSO',
                 '\\fBtazuline\\-db\\fR(1)' if name == 'tazuline' else '\\fBtazuline\\fR(6)',
                 '; the README in /usr/share/doc/velmora\\-tazuline or the project\'s homepage.']
        with open(os.path.join(args.out, file), 'w', encoding='utf-8') as f:
            f.write('\n'.join(page) + '\n')


if __name__ == '__main__':
    main()
