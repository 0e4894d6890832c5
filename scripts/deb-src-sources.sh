#!/usr/bin/env bash
# Prints an APT source list (deb822) of the source packages from the same servers, suite and
# keyring as the machine's own binary sources for its Debian release, so that `apt-get source`
# fetches from wherever this machine is configured to fetch. Both formats of APT's lists count:
# the deb822 `.sources` files and the one-line `sources.list`.
set -euo pipefail
. /etc/os-release
CODENAME=${VERSION_CODENAME:?no release code name in /etc/os-release}
shopt -s nullglob
found=0

# deb822: one stanza per paragraph; take those that serve binary packages for the release.
for file in /etc/apt/sources.list.d/*.sources; do
    while IFS=$'\t' read -r uris suites components signed; do
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' \
            "$uris" "$CODENAME" "$components"
        [ -n "$signed" ] && printf 'Signed-By: %s\n' "$signed"
        printf '\n'
        found=1
    done < <(awk -v release="$CODENAME" '
        function flush() {
            if (enabled && types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " release " "))
                printf "%s\t%s\t%s\t%s\n", uris, suites, components, signed
            types = uris = suites = components = signed = ""; enabled = 1
        }
        BEGIN { enabled = 1 }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]*#/ { next }
        {
            key = tolower($1); sub(/:$/, "", key)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "components") components = value
            else if (key == "signed-by") signed = value
            else if (key == "enabled" && tolower(value) == "no") enabled = 0
        }
        END { flush() }' "$file")
done

# One-line format: "deb [options] uri suite component...".
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    while read -r type rest; do
        [ "$type" = deb ] || continue
        options=
        if [[ $rest == \[* ]]; then
            options=${rest%%]*}
            options=${options#[}
            rest=${rest#*]}
        fi
        read -r uri suite components <<<"$rest"
        [ "$suite" = "$CODENAME" ] || continue
        signed=$(sed -n 's/.*signed-by=\([^ ]*\).*/\1/p' <<<"$options")
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$components"
        [ -n "$signed" ] && printf 'Signed-By: %s\n' "$signed"
        printf '\n'
        found=1
    done <"$file"
done

[ $found = 1 ] || { echo "No binary package source for $CODENAME in /etc/apt: cannot name a source server." >&2; exit 1; }
