# The two everyday commands: `make run` and `make test`. See README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
DEMO_DIR ?= demo

.PHONY: all deps configure build test bench run screenshots package package-check clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset default -B $(BUILD_DIR) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	bash scripts/run-bench.sh $(BUILD_DIR)

run: build
	bash scripts/run-demo.sh $(BUILD_DIR) $(DEMO_DIR)

# The pictures show the windows in DejaVu Sans, as a Debian desktop does;
# without it fontconfig falls back to a monospace face.
screenshots: build
	@fc-match -f '%{family}' sans-serif | grep -q 'DejaVu Sans' || \
	  { echo "screenshots: the windows' font DejaVu Sans is missing (apt-get install fonts-dejavu-core)" >&2; exit 1; }
	mkdir -p $(BUILD_DIR)/screenshots
	xvfb-run -a -s "-screen 0 1366x768x24" $(BUILD_DIR)/tests/taliron-screenshots $(BUILD_DIR)/screenshots

# A .deb of the installed tree (cmake --install), with the guide's pictures
# taken fresh by the screenshot program (with the fonts install-deps puts in
# place, those of a Debian desktop). Its Depends are computed from the programs.
package: screenshots
	cd $(BUILD_DIR) && cpack -G DEB

# The .deb installed into a clean Debian root with apt and run there (needs
# root; about two minutes once the root and the packages are cached, six the
# first time). See tests/install/clean-root.sh.
package-check: package
	bash tests/install/clean-root.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
