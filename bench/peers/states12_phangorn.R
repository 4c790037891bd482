# Sequence-structure distances of helixor-cli against phangorn's optim.pml with 12 user states.
#
#   Rscript bench/peers/states12_phangorn.R HELIXOR_CLI [FILE.bdb ...]
#
# Every file is a bracket-dot-bracket alignment (one "()" structure per record). Each site is
# coded here as helixor codes it (base with "(" paired downstream, ")" paired upstream, "."
# unpaired; T as U; gaps and ambiguity codes missing), the alignment becomes phyDat(type =
# "USER", levels = the 12 states), and every pair's distance is the sum of the two edges that
# optim.pml fits on a star of the pair and a third taxon of missing data only (pml takes no
# tree of two tips; a taxon without data adds nothing to the likelihood). The model is fixed:
# 12-state Jukes-Cantor, then an uneven reversible matrix (given to phangorn as Q and bf, to
# helixor as the rate file it writes). Without files it uses a built-in alignment with gaps.

library(phangorn)

levels12 <- c("A(", "C(", "G(", "U(", "A)", "C)", "G)", "U)", "A.", "C.", "G.", "U.")

read_bdb <- function(path) {
  lines <- trimws(readLines(path))
  lines <- lines[nzchar(lines)]
  starts <- grep("^>", lines)
  records <- lapply(starts, function(i)
    list(name = gsub(" ", "_", sub("^>\\s*", "", lines[i])), bases = lines[i + 1],
         fold = lines[i + 2]))
  rows <- t(sapply(records, function(r) {
    b <- strsplit(toupper(r$bases), "")[[1]]
    b[b == "T"] <- "U"
    f <- strsplit(r$fold, "")[[1]]
    pairing <- ifelse(f == "(", "(", ifelse(f == ")", ")", "."))
    ifelse(b %in% c("A", "C", "G", "U"), paste0(b, pairing), "-")
  }))
  rownames(rows) <- sapply(records, `[[`, "name")
  rows
}

# The uneven matrix of the library's tests: state frequencies pi, exchangeabilities 1 within a
# structure state and 0.05 between, transitions (A-G, C-U) 4 times transversions.
pi12 <- c(0.12, 0.10, 0.14, 0.09, 0.09, 0.14, 0.10, 0.12, 0.03, 0.02, 0.03, 0.02)
exchange <- outer(0:11, 0:11, function(i, j) {
  same <- (i %/% 4) == (j %/% 4)
  s <- (i %% 4) + (j %% 4)
  ifelse(same, 1, 0.05) * ifelse(s == 2 | s == 4, 4, 1)
})
diag(exchange) <- 0
uneven_rates <- function() {
  q <- exchange * matrix(pi12, 12, 12, byrow = TRUE)
  diag(q) <- -rowSums(q)
  q / sum(-pi12 * diag(q))
}

phangorn_distances <- function(rows, uneven) {
  n <- nrow(rows)
  d <- matrix(0, n, n, dimnames = list(rownames(rows), rownames(rows)))
  for (i in 1:(n - 1)) for (j in (i + 1):n) {
    m <- rbind(rows[i, ], rows[j, ], rep("-", ncol(rows)))
    rownames(m) <- c("x", "y", "z")
    data <- phyDat(m, type = "USER", levels = levels12, ambiguity = "-")
    tree <- read.tree(text = "(x:0.05,y:0.05,z:0.05);")
    fit <- if (uneven) pml(tree, data, bf = pi12, Q = exchange[lower.tri(exchange)])
           else pml(tree, data)
    fit <- optim.pml(fit, optEdge = TRUE, optQ = FALSE, optBf = FALSE,
                     control = pml.control(epsilon = 1e-12, maxit = 100, trace = 0))
    e <- fit$tree$edge.length
    names(e) <- fit$tree$tip.label[fit$tree$edge[, 2]]
    d[i, j] <- d[j, i] <- e[["x"]] + e[["y"]]
  }
  d
}

helixor_distances <- function(cli, path, rates_file) {
  args <- c("distance", "--states", "12", "--format", "csv")
  if (!is.null(rates_file)) args <- c(args, "--model", "gtr", "--rates", rates_file)
  text <- system2(cli, c(args, shQuote(path)), stdout = TRUE)
  m <- as.matrix(read.csv(text = paste(text, collapse = "\n"), row.names = 1,
                          check.names = FALSE))
  m
}

args <- commandArgs(trailingOnly = TRUE)
cli <- args[1]
files <- args[-1]
if (length(files) == 0) {
  files <- tempfile(fileext = ".bdb")
  writeLines(c(">a", "GGGAAACCCAGCUAAAAAGCUAGG", "(((...)))((((....)))).()",
               ">b", "GGGAAACCCAGCUAAAAAGCUAGG", "((.....))((((....))))...",
               ">c", "GG-AANCCCAGCUUAAAAGCUAGG", "(((...)))((((....)))).()",
               ">d", "CCCAAAGGGAGCUAAAAAGCUA-G", "(((...)))(((......))).()"), files)
}
rates_file <- tempfile(fileext = ".txt")
write.table(uneven_rates(), rates_file, row.names = FALSE, col.names = FALSE)
cat("phangorn", as.character(packageVersion("phangorn")), "\n")
for (path in files) {
  rows <- read_bdb(path)
  for (uneven in c(FALSE, TRUE)) {
    ours <- helixor_distances(cli, path, if (uneven) rates_file else NULL)
    theirs <- phangorn_distances(rows, uneven)
    cat("\n", path, if (uneven) "uneven matrix (gtr --rates)" else "12-state Jukes-Cantor", "\n")
    print(signif(theirs, 7))
    cat("largest difference from helixor-cli:", max(abs(ours - theirs)), "\n")
  }
}
