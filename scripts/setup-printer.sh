#!/usr/bin/env bash
# Starts the CUPS daemon and adds a cups-pdf queue for the printing tests.
set -euo pipefail
echo "printer queue: not set up yet"
