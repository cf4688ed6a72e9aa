#!/usr/bin/env bash
# scripts/release refuses, by name, every value that would ship a
# development build: placeholders, the tests' list key, missing values.
#   release_values_test.sh <repo> <scratch folder> <Pendrel program>
set -uo pipefail
ROOT=$1
WORK=$2
PENDREL=$3
RELEASE=$ROOT/scripts/release
rm -rf "$WORK"
mkdir -p "$WORK"
"$PENDREL" keygen "$WORK/bank.pem" "$WORK/bank_public.pem" >/dev/null || exit 1
cat >"$WORK/values.txt" <<VALUES
# a bank's values, as a release engineer writes them
update_server_base=https://update.bank-a.cn
download_base=http://files.bank-a.cn/quenbar   # trailing comment
probe_address=198.18.0.10
echo_host=ipecho.bank-a.cn
list_key=$WORK/bank_public.pem
control_sites=https://*.bank-a.cn;https://ra.bank-a.cn
VALUES

failures=0
# expect <exit status> <text the output must hold> <arguments...>
expect() {
  local want=$1 text=$2 output status
  shift 2
  output=$("$RELEASE" --check "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || [[ "$output" != *"$text"* ]]; then
    printf 'FAILED: release %s\n  wanted exit %s and "%s", got exit %s: %s\n' "$*" "$want" "$text" "$status" "$output"
    failures=$((failures + 1))
  fi
}

V=(--values "$WORK/values.txt")
expect 0 "accepted" "${V[@]}"
expect 1 "update_server_base is a placeholder" "${V[@]}" --update-server-base https://ebupdate.zelbank.example
expect 1 "update_server_base must be a URL with scheme https" "${V[@]}" --update-server-base http://update.bank-a.cn
expect 1 "download_base is a placeholder" "${V[@]}" --download-base http://www.zelbank.example/quenbar
expect 1 "download_base is a placeholder" "${V[@]}" --download-base http://127.0.0.1:8080/quenbar
expect 1 "probe_address is a placeholder" "${V[@]}" --probe-address 203.0.113.10
expect 1 "echo_host is a placeholder" "${V[@]}" --echo-host ipecho.zelbank.example
expect 1 "control_sites is a placeholder" "${V[@]}" --control-sites "https://ra.bank-a.cn;https://*.bank.test"
expect 1 "list_key is the tests' key" "${V[@]}" --list-key "$ROOT/testing/list_signer/test_list_key_public.pem"
expect 1 "list_key is not a PKCS#1 PEM RSA public key" "${V[@]}" --list-key "$WORK/bank.pem"
expect 1 "list_key: no file" "${V[@]}" --list-key "$WORK/missing.pem"
expect 1 "the release needs download_base" --update-server-base https://update.bank-a.cn
expect 1 "unknown option --colour" "${V[@]}" --colour red
[ "$failures" -eq 0 ] || exit 1
echo "release values: every placeholder and the tests' key refused by name"
