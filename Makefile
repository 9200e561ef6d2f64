# The two commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := run

# Every Debian package the project needs to build, run, test and benchmark, in one place.
DEBIAN_PACKAGES := build-essential cmake pkg-config \
	libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev nlohmann-json3-dev libgtest-dev libsqlite3-dev libical-dev \
	xvfb xauth x11-utils xdotool dbus procps iproute2 webkit2gtk-driver chromium fonts-noto-color-emoji python3-gi python3-fonttools curl sqlite3 ca-certificates \
	librsvg2-bin desktop-file-utils appstream file radicale libxss-dev python3-dbusmock syncthing
# Only `make fuzz` needs these: libFuzzer comes with clang's runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The oldest Node.js the build and test tools take (the MCP conformance suite needs 22). An older
# or missing `node` is replaced, for the build only, by this pinned LTS and npm from the npm
# registry (scripts/provide-node.sh), checked against these checksums.
NODE_MIN := 22.19
NODE_VERSION := 22.24.0
NODE_INTEGRITY := sha512-vZYPlB3Ivt4JXaj4/JyQy3FOgL8BrEwEoNMhjDA5NgzfkuuoYq3alI41jqdAMjOXbTp1Uc4mLtkU4YJFeVkKIw==
NPM_VERSION := 10.9.11
NPM_INTEGRITY := sha512-PakPh1DVnNuaxWehZ9dDQcvBAmpJq7knHiDWKGSxT58V11cDVCZzLh2N+pjMUaT2aKbjzfpbgtc8MXMegN7IjA==
NODE_DIR := $(CURDIR)/build/tools/node
# Every recipe finds that Node.js first when it is there.
export PATH := $(NODE_DIR)/bin:$(PATH)
# Executions of each fuzz target per `make fuzz`.
FUZZ_RUNS ?= 1000000

HOST_BUILD := build/host
COMPANION_BUILD := build/companion
# Where `make run` installs the companion server; the program is started with this on its search path.
PREFIX ?= $(HOME)/.local
DEV_HOST_BUILD := build/host-dev
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
PAGE_SOURCES := $(shell find page -type f -not -path '*/node_modules/*' 2>/dev/null) package.json package-lock.json
HOST_SOURCES := $(shell find host -type f 2>/dev/null)

.PHONY: run test install deb sync-property fuzz deps debian-packages node-check page host companion install-companion dev bench clean

# Only the two programs: their tests are built by `make test`.
run: deps page
	$(MAKE) host HOST_TARGETS=zandrel
	$(MAKE) install-companion COMPANION_TARGETS=zandrel-mcp
	PATH="$(PREFIX)/bin:$$PATH" $(HOST_BUILD)/zandrel

test: deps page host companion
	scripts/test-all.sh

# The program, zandrel-mcp, the desktop entry, the AppStream metadata and the icons, under PREFIX
# (/usr/local unless PREFIX is given); with sudo when that place is not writable.
INSTALL_PREFIX = $(if $(filter file,$(origin PREFIX)),/usr/local,$(PREFIX))
install: deps page host companion
	$(INSTALL_AS) cmake --install $(HOST_BUILD) --prefix "$(INSTALL_PREFIX)"
	$(INSTALL_AS) cmake --install $(COMPANION_BUILD) --prefix "$(INSTALL_PREFIX)"
INSTALL_AS = $(if $(shell mkdir -p "$(INSTALL_PREFIX)" 2>/dev/null && [ -w "$(INSTALL_PREFIX)" ] && echo writable),,$(SUDO))

# A Debian package of both programs under /usr, into build/deb (dpkg-shlibdeps finds its dependencies).
DEB_BUILD := build/deb
deb: deps page
	@[ -f $(DEB_BUILD)/CMakeCache.txt ] || cmake -S packaging -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(DEB_BUILD) -j2 --target zandrel zandrel-mcp desktop_icons
	cd $(DEB_BUILD) && cpack

# Random interleavings of window, tools and restarts against the real companion (SYNC_PROPERTY_SEED repeats one).
sync-property: deps companion
	SYNC_PROPERTY=1 npx vitest run --config e2e/vitest.config.ts companion/sync-property.test.ts

# The companion's routes and MCP messages, and the page's asset resolver, under libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer; not part of `make test`. The corpora grow under build/fuzz-corpus.
fuzz: deps page
	$(MAKE) debian-packages DEBIAN_PACKAGES="$(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S companion -B build/fuzz-companion -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_TESTS=OFF -DZANDREL_FUZZ=ON
	cmake --build build/fuzz-companion -j2 --target routes_fuzz mcp_fuzz
	CC=clang CXX=clang++ cmake -S host -B build/fuzz-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_TESTS=OFF -DZANDREL_FUZZ=ON
	cmake --build build/fuzz-host -j2 --target assets_fuzz
	mkdir -p build/fuzz-corpus/routes build/fuzz-corpus/mcp build/fuzz-corpus/assets
	build/fuzz-companion/routes_fuzz -runs=$(FUZZ_RUNS) -max_len=4096 -print_final_stats=1 build/fuzz-corpus/routes companion/fuzz/seeds
	build/fuzz-companion/mcp_fuzz -runs=$(FUZZ_RUNS) -max_len=4096 -print_final_stats=1 build/fuzz-corpus/mcp companion/fuzz/mcp-seeds
	build/fuzz-host/assets_fuzz -runs=$(FUZZ_RUNS) -max_len=1024 -print_final_stats=1 build/fuzz-corpus/assets host/fuzz/seeds

deps: debian-packages node-check node_modules/.package-lock.json

debian-packages:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing Debian packages:" $$missing; \
		$(SUDO) apt-get update -qq && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

node-check: debian-packages
	@NODE_MIN=$(NODE_MIN) NODE_VERSION=$(NODE_VERSION) NODE_INTEGRITY=$(NODE_INTEGRITY) \
		NPM_VERSION=$(NPM_VERSION) NPM_INTEGRITY=$(NPM_INTEGRITY) scripts/provide-node.sh $(NODE_DIR)

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund

page: dist/index.html

dist/index.html: $(PAGE_SOURCES)
	npm run build

# What `host` and `companion` build: everything unless targets are named.
HOST_TARGETS ?=
COMPANION_TARGETS ?=

host: dist/index.html
	@[ -f $(HOST_BUILD)/CMakeCache.txt ] || cmake -S host -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=Release -DZANDREL_AUTOMATION=ON
	cmake --build $(HOST_BUILD) -j2 $(if $(HOST_TARGETS),--target $(HOST_TARGETS))

companion: debian-packages
	@[ -f $(COMPANION_BUILD)/CMakeCache.txt ] || cmake -S companion -B $(COMPANION_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(COMPANION_BUILD) -j2 $(if $(COMPANION_TARGETS),--target $(COMPANION_TARGETS))

install-companion: companion
	cmake --install $(COMPANION_BUILD) --prefix "$(PREFIX)"

# Development: the page from Vite's dev server (hot reload) in a host built to load it.
dev: deps install-companion
	@[ -f $(DEV_HOST_BUILD)/CMakeCache.txt ] || cmake -S host -B $(DEV_HOST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZANDREL_DEV_SERVER=ON -DZANDREL_TESTS=OFF
	@[ -f dist/index.html ] || npm run build
	cmake --build $(DEV_HOST_BUILD) -j2 --target zandrel
	npm run dev & dev=$$!; trap "kill $$dev" EXIT; \
		until curl -sf http://localhost:5173/ >/dev/null; do sleep 0.2; done; \
		PATH="$(PREFIX)/bin:$$PATH" ZANDREL_ALLOW_ORIGIN=http://localhost:5173 $(DEV_HOST_BUILD)/zandrel

bench: deps page host companion
	$(COMPANION_BUILD)/folder_sync_bench
	npx tsx bench/engine.ts
	npx tsx bench/sync.ts
	npx tsx bench/folder-sync-delivery.ts
	npx tsx bench/companion-load.ts
	npx tsx bench/mcp.ts
	npx tsx bench/frame.ts
	npx tsx bench/tasks.ts
	npx tsx bench/terminal.ts
	scripts/with-display.sh npx tsx bench/tasks-host.ts
	scripts/with-display.sh npx tsx bench/mcp-window.ts
	scripts/with-display.sh npx tsx bench/projects.ts
	scripts/with-display.sh npx tsx bench/analytics.ts
	scripts/with-display.sh npx tsx bench/admin.ts
	scripts/with-display.sh npx tsx bench/startup.ts
	scripts/with-display.sh npx tsx bench/idle.ts
	scripts/with-display.sh npx tsx bench/terminal-host.ts

clean:
	rm -rf build dist
