"""The baseline of mail_transfer_bench: Python's poplib fetching a whole
mailbox. Started once with the server's port, user and password; each line
read from standard input starts one download (connect, USER, PASS, STAT,
RETR of every message, QUIT) and is answered with the number of messages
fetched, so that the caller times the download alone."""
import poplib
import sys


def fetch(port, user, password):
    pop = poplib.POP3("127.0.0.1", port)
    pop.user(user)
    pop.pass_(password)
    count, _ = pop.stat()
    for number in range(1, count + 1):
        pop.retr(number)
    pop.quit()
    return count


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    for _ in sys.stdin:
        print(fetch(port, user, password), flush=True)


if __name__ == "__main__":
    main()
