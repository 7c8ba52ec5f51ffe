# make image KERNEL=file [LC=1 LP=2 PB=2] [OUT=build/image]   an image of a plain kernel
# make image PAYLOAD=file [OUT=build/image]                   an image of a ready LZMA-alone stream
# make bench [KERNEL=file]                                    what a boot costs
# make test, make lint, make clean                            `make` alone builds the programs

export CROSS_COMPILE ?= mips-linux-gnu-

# Set here so that only the command line can change them: an environment may well hold such names.
KERNEL  :=
PAYLOAD :=
LC      := 1
LP      := 2
PB      := 2
OUT     := build/image

# What the user typed reaches the recipes only through the environment, and unexpanded, so that
# neither make nor the shell can take a character of a path for syntax.
inputs := KERNEL PAYLOAD LC LP PB OUT
unexport $(inputs)
$(foreach input,$(inputs),$(eval export GIVEN_$(input) := $$(value $(input))))

MAKEFLAGS += --no-builtin-rules
.DELETE_ON_ERROR:
.PHONY: all image bench test lint clean FORCE

all: build/host/make-image build/host/board build/host/bench build/demo.bin

clean:
	rm -rf build

# $(call objects,build,sources)
objects = $(patsubst %,build/objects/$1/%.o,$(basename $2))

common_flags := -std=c++20 -iquote . -Wall -Wextra -Werror

# ---- Code that runs on the board -----------------------------------------------------------------

MIPS_CXX := $(CROSS_COMPILE)g++

# The toolchain's defaults are for Linux programs. Here there is no FPU, no library and no global
# pointer: gp belongs to the firmware and reaches the kernel untouched.
mips_flags := $(common_flags) -EB -mabi=32 -march=24kc -msoft-float -mno-abicalls -fno-pic -G0 \
    -ffixed-28 -ffreestanding -fno-exceptions -fno-asynchronous-unwind-tables -fno-stack-protector \
    -fno-tree-loop-distribute-patterns -mno-check-zero-division
# The only constants in the image are the messages, each whole in a slot of its own.
mips_flags += -fno-jump-tables -fno-tree-switch-conversion -fno-merge-constants
# The link layout places things by section, back to back.
mips_flags += -ffunction-sections -fdata-sections -Wa,-no-pad-sections
mips_link := $(MIPS_CXX) $(mips_flags) -nostdlib -static -no-pie \
    -Wl,--build-id=none,--fatal-warnings

console_sources := $(wildcard console/*.cpp)
loader_sources  := $(wildcard start/*.S loader/*.S loader/*.cpp lzma/*.cpp) $(console_sources)
demo_sources    := board/demo/kernel.cpp $(console_sources)

loader_objects := $(call objects,mips,$(loader_sources))
loader_layout  := build/objects/mips/image/layout.ld

# All is built for size, without two passes that cost bytes and stack even at -Os. The decoder alone
# is built for speed, but not scheduled ahead of register allocation, which makes it spill.
for_size  := -Os -fno-move-loop-invariants -fno-thread-jumps
for_speed := -O2 -fno-schedule-insns

# Debug information that does not name the folder of the build.
debug := -g -fdebug-prefix-map="$$PWD"=.

compile_mips = $(MIPS_CXX) $(mips_flags)

build/objects/mips/%.o: %.cpp build/objects/mips/command Makefile
	$(call compile,$(compile_mips) $(debug) $(if $(filter lzma/%,$<),$(for_speed),$(for_size)) -c)

build/objects/mips/%.o: %.S build/objects/mips/command Makefile
	$(call compile,$(compile_mips) -c)

build/objects/mips/%.ld: %.ld build/objects/mips/command Makefile
	$(call compile,$(compile_mips) -x c++ -E -P -undef)

build/demo.elf: build/objects/mips/board/demo/layout.ld $(call objects,mips,$(demo_sources))
	@$(mips_link) -T $^ -o $@

build/demo.bin: build/demo.elf
	@$(CROSS_COMPILE)objcopy -O binary $< $@

# ---- Code that runs on the host ------------------------------------------------------------------

compile_host = $(CXX) $(common_flags) -O2 -g

host_sources  := $(wildcard host/*.cpp)
board_sources := $(filter-out %/main.cpp,$(wildcard board/*.cpp))
image_sources := $(filter-out %/main.cpp,$(wildcard image/*.cpp))

build/objects/host/%.o: %.cpp build/objects/host/command Makefile
	$(call compile,$(compile_host) -c)

build/host/make-image: $(call objects,host,image/main.cpp $(image_sources) $(host_sources))
	$(call link,-llzma)

build/host/board: $(call objects,host,board/main.cpp $(board_sources) $(host_sources))
	$(call link,-lunicorn)

build/host/bench: $(call objects,host,bench/main.cpp $(board_sources) $(host_sources))
	$(call link,-lunicorn)

# ---- Images --------------------------------------------------------------------------------------

image_parts := build/host/make-image $(loader_layout) $(loader_objects)

# $(call make_image,kernel,payload,out)
make_image = build/host/make-image $1 $2 "$$GIVEN_LC" "$$GIVEN_LP" "$$GIVEN_PB" $3 build \
    $(mips_link) -T $(loader_layout) $(loader_objects) image/payload.S

all: $(image_parts)

image: $(image_parts)
	@$(call make_image,"$$GIVEN_KERNEL","$$GIVEN_PAYLOAD","$$GIVEN_OUT")

bench_kernel = "$${GIVEN_KERNEL:-build/bench/kernel.bin}"

bench: $(image_parts) build/host/bench $(if $(GIVEN_KERNEL),,build/bench/kernel.bin)
	@$(call make_image,$(bench_kernel),"",build/bench)
	@build/host/bench build/bench $(bench_kernel)

# Real MIPS code that comes with the toolchain, behind four zeros so as not to be an ELF file.
build/bench/kernel.bin: FORCE
	@mkdir -p $(@D)
	@head -c 4 /dev/zero > $@
	@cat "$$($(MIPS_CXX) -print-file-name=libc.so.6)" \
	     "$$($(MIPS_CXX) -print-file-name=libstdc++.so.6)" >> $@

# ---- Tests and lint ------------------------------------------------------------------------------

sanitizers := -fsanitize=address,undefined -fno-sanitize-recover=all
compile_sanitized = $(CXX) $(common_flags) -O1 -g $(sanitizers)

test_sources := $(wildcard tests/*.cpp)

build/objects/sanitized/%.o: %.cpp build/objects/sanitized/command Makefile
	$(call compile,$(compile_sanitized) -c)

# Not position-independent: where addresses are randomised widely, such a program can be loaded into
# the range that AddressSanitizer takes for itself.
build/host/tests: $(call objects,sanitized,lzma/decode.cpp) \
        $(call objects,host,$(test_sources) $(board_sources) $(image_sources) $(host_sources))
	$(call link,$(sanitizers) -no-pie -lgmock -lgtest_main -lgtest -lunicorn -llzma)

test: all build/host/tests
	build/host/tests

cpp_files   := $(wildcard */*.cpp */*.h board/demo/*.cpp)
mips_cpp    := $(sort $(filter %.cpp,$(loader_sources) $(demo_sources)))
tidy_checks := $(addprefix tidy/,$(filter %.cpp,$(cpp_files)))
.PHONY: $(tidy_checks)

lint: $(tidy_checks)
	clang-format --dry-run --Werror $(cpp_files)
	shellcheck scripts/* .ci/run

$(addprefix tidy/,$(mips_cpp)): tidy_target := --target=mips-none-elf -ffreestanding
$(tidy_checks): tidy/%:
	@echo "  clang-tidy $*"
	@clang-tidy --quiet $* -- $(common_flags) -fno-caret-diagnostics $(tidy_target)

# ---- Shared recipes ------------------------------------------------------------------------------

define compile
@mkdir -p $(@D)
@echo "  $(firstword $1) $<"
@$1 -MMD -MP -MT $@ -MF $@.d $< -o $@
endef

define link
@mkdir -p $(@D)
@$(CXX) $^ $1 -o $@
endef

# Each kind of object depends on a record of its command, so another compiler rebuilds it.
$(foreach kind,mips host sanitized,build/objects/$(kind)/command): build/objects/%/command: FORCE
	@mkdir -p $(@D)
	@echo '$(compile_$*)' | cmp -s - $@ || echo '$(compile_$*)' > $@

-include $(wildcard build/objects/*/*/*.d build/objects/*/*/*/*.d)
