# Two commands for a fresh machine: `make play` and `make test`.
# Everything else is plain CMake (see CMakePresets.json).
JOBS ?= $(shell nproc)
# Extra configure flags, e.g. CMAKE_ARGS=-DTOLLBROOK_WERROR=ON (what CI passes).
CMAKE_ARGS ?= -DTOLLBROOK_WERROR=OFF

.PHONY: deps build play test clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake --preset release $(CMAKE_ARGS)
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/tollbrook play

test: build
	ctest --preset release -j $(JOBS)

clean:
	rm -rf build
